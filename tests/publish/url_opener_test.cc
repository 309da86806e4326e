/*
 * Checks which URLs may go to an opener program and how its outcome is reported. The fixture puts
 * a shell script in a fresh temporary directory and passes its path as the opener. The script
 * writes down its arguments, so a test can read back what was passed, or that nothing ran.
 */
#include "publish/url_opener.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace kelvrane {
namespace {

TEST(IsOpenableUrlTest, OnlyWebAndMailUrls) {
  for (const char* url : {"http://h/k/", "https://h/", "HTTP://H/", "mailto:a@b.example"}) {
    EXPECT_TRUE(IsOpenableUrl(url)) << url;
  }
  // With a leading '-' the text could reach the opener as an option instead of a URL.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "-h", "--help", "/usr/bin/x",
                          "", "http", "http://h/a b", "http://h/\n", "ftp://h/"}) {
    EXPECT_FALSE(IsOpenableUrl(url)) << url;
  }
}

// An opener script that records its arguments, one a line.
class OpenUrlInBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it must be a modifiable array.
    char dir[] = "/tmp/kelvrane_opener_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    m_record = m_dir + "/args";
    m_script = m_dir + "/opener";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is run.
    std::ofstream(m_script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
                            << m_record << "'; done\nexit ${OPENER_EXIT:-0}\n";
    chmod(m_script.c_str(), 0700);
  }
  void TearDown() override {
    unlink(m_record.c_str());
    unlink(m_script.c_str());
    rmdir(m_dir.c_str());
  }
  std::string Recorded() {
    std::ifstream in(m_record);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string m_dir, m_record, m_script;
};

TEST_F(OpenUrlInBrowserTest, PassesTheUrlAsOneArgumentWithoutAShell) {
  const std::string url = "http://h/k/x.cgi?A=$(touch%20x)&B=`id`;C";
  EXPECT_EQ(OpenUrlInBrowser(url, m_script.c_str()), OpenUrlResult::kOpened);
  EXPECT_EQ(Recorded(), url + "\n");
}

TEST_F(OpenUrlInBrowserTest, RefusedUrlStartsNothing) {
  EXPECT_EQ(OpenUrlInBrowser("file:///etc/passwd", m_script.c_str()), OpenUrlResult::kRefused);
  EXPECT_EQ(Recorded(), "");
}

TEST_F(OpenUrlInBrowserTest, FailuresAreReportedNotFatal) {
  // The script inherits this variable and exits with 3; unsetting it restores the exit status 0.
  setenv("OPENER_EXIT", "3", 1);
  EXPECT_EQ(OpenUrlInBrowser("https://h/", m_script.c_str()), OpenUrlResult::kOpenerFailed);
  unsetenv("OPENER_EXIT");
  EXPECT_EQ(OpenUrlInBrowser("https://h/", (m_dir + "/missing").c_str()),
            OpenUrlResult::kNotStarted);
  EXPECT_EQ(OpenUrlInBrowser("https://h/", "kelvrane-no-such-opener"), OpenUrlResult::kNotStarted);
}

}  // namespace
}  // namespace kelvrane
