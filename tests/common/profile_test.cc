#include "common/profile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "common/utf.h"

namespace kelvrane {
namespace {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/kelvrane_profile_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    m_path = m_dir + "/kelvrane/kelvrane.INI";
  }
  void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + m_dir + "'").c_str()), 0); }

  void WriteRaw(const std::string& bytes) {
    mkdir((m_dir + "/kelvrane").c_str(), 0700);
    std::ofstream(m_path, std::ios::binary) << bytes;
  }
  std::string ReadRaw() {
    std::ifstream in(m_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  CString Handle() { return ReadProfileString(m_path, u"Kelvrane", u"HandleName", u"nameless"); }
  bool SetHandle(std::u16string_view value) { return WriteProfileString(m_path, u"Kelvrane", u"HandleName", value); }
  // Entries of the profile's folder: no temporary file may stay behind.
  int FolderEntries() {
    int count = 0;
    if (DIR* dir = opendir((m_dir + "/kelvrane").c_str())) {
      while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
      closedir(dir);
    }
    return count;
  }

  std::string m_dir, m_path;
};

TEST_F(ProfileTest, FirstWriteCreatesFolderAndTheExpectedText) {
  EXPECT_EQ(Handle(), u"nameless");
  ASSERT_TRUE(SetHandle(u"Taro"));
  EXPECT_EQ(ReadRaw(), "[Kelvrane]\nHandleName=Taro\n");
  EXPECT_EQ(Handle(), u"Taro");
  EXPECT_EQ(FolderEntries(), 1);
  struct stat info {};
  ASSERT_EQ(stat((m_dir + "/kelvrane").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(ProfileTest, ValuesReadBackExactly) {
  static constexpr char16_t kWithZero[] = u"bell\x07 nul\x00 end";
  const CString values[] = {
      u"名前ﾊﾝﾄﾞﾙ", u"  leading and trailing  ", u"\tTab", u"line\nbreak\r\nx", u"\"quoted\"", u"\"",
      u"back\\slash \\n", u"a=b;c#d [x]", u"", CString(kWithZero, std::size(kWithZero) - 1),
      u"12345678901234567890123456789012",
  };
  for (const CString& text : values) {
    SCOPED_TRACE(ToUtf8(text));
    ASSERT_TRUE(SetHandle(text));
    EXPECT_EQ(Handle(), text);
    EXPECT_EQ(ReadRaw().find("HandleName=") , ReadRaw().find("[Kelvrane]\n") + 11);  // still one line
  }
}

TEST_F(ProfileTest, KeepsEverythingElseInTheFile) {
  WriteRaw("; settings\r\n[Other]\r\nHandleName=other\r\n\r\n[kelvrane]\r\nColour=blue\r\n handlename = old \r\n"
           "Size=3\r\n\r\n[Last]\r\nX=1");
  EXPECT_EQ(Handle(), u"old");
  ASSERT_TRUE(SetHandle(u"new"));
  EXPECT_EQ(ReadRaw(),
            "; settings\r\n[Other]\r\nHandleName=other\r\n\r\n[kelvrane]\r\nColour=blue\r\nHandleName=new\r\n"
            "Size=3\r\n\r\n[Last]\r\nX=1");
  EXPECT_EQ(ReadProfileString(m_path, u"Other", u"HandleName", u"-"), u"other");
}

TEST_F(ProfileTest, AddsTheKeyToItsSectionOrTheSectionAtTheEnd) {
  WriteRaw("[Kelvrane]\nColour=blue\n\n[Last]\nX=1");
  ASSERT_TRUE(SetHandle(u"Taro"));
  EXPECT_EQ(ReadRaw(), "[Kelvrane]\nColour=blue\nHandleName=Taro\n\n[Last]\nX=1");

  WriteRaw("[Other]\nX=1");
  ASSERT_TRUE(SetHandle(u"Taro"));
  EXPECT_EQ(ReadRaw(), "[Other]\nX=1\n[Kelvrane]\nHandleName=Taro\n");
}

TEST_F(ProfileTest, DamagedFilesGiveTheDefault) {
  struct Case {
    const char* label;
    std::string bytes;
    const char16_t* expected;
  } cases[] = {
      {"empty", "", u"nameless"},
      {"no section", "HandleName=Taro\n", u"nameless"},
      {"other section only", "[Other]\nHandleName=Taro\n", u"nameless"},
      {"binary", std::string("\x7f" "ELF\0\0[Kelvrane]\nHandleName=Taro\n", 33), u"nameless"},
      {"invalid UTF-8 is replaced", "[Kelvrane]\nHandleName=a\xff" "b\n", u"a\uFFFDb"},
      {"byte order mark", "\xEF\xBB\xBF[Kelvrane]\nHandleName=Taro\n", u"Taro"},
      {"comment is no key", "[Kelvrane]\n;HandleName=No\n", u"nameless"},
      {"first key wins", "[Kelvrane]\nHandleName=One\nHandleName=Two\n", u"One"},
      {"present but empty", "[Kelvrane]\nHandleName=\n", u""},
      {"unclosed section line", "[Kelvrane\nHandleName=Taro\n", u"nameless"},
      {"too large", "[Kelvrane]\nHandleName=Taro\n" + std::string(kProfileMaxBytes, ';'), u"nameless"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteRaw(c.bytes);
    EXPECT_EQ(Handle(), CString(c.expected));
  }
  EXPECT_EQ(ReadProfileString("", u"Kelvrane", u"HandleName", u"nameless"), u"nameless");
  EXPECT_EQ(ReadProfileString(m_dir, u"Kelvrane", u"HandleName", u"nameless"), u"nameless");  // a folder
}

TEST_F(ProfileTest, FailedWriteLeavesTheOldFileWhole) {
  WriteRaw("[Kelvrane]\nHandleName=Keep\n" + std::string(kProfileMaxBytes, ';'));
  const std::string before = ReadRaw();
  EXPECT_FALSE(SetHandle(u"New"));  // too large to rewrite
  EXPECT_EQ(ReadRaw(), before);

  WriteRaw("[Kelvrane]\nHandleName=Keep\n");
  if (geteuid() != 0) {  // root writes anywhere
    chmod((m_dir + "/kelvrane").c_str(), 0500);
    EXPECT_FALSE(SetHandle(u"New"));
    chmod((m_dir + "/kelvrane").c_str(), 0700);
    EXPECT_EQ(Handle(), u"Keep");
  }
  EXPECT_EQ(FolderEntries(), 1);
  EXPECT_FALSE(WriteProfileString("", u"Kelvrane", u"HandleName", u"x"));
  EXPECT_FALSE(WriteProfileString(m_path, u"Kel]vrane", u"HandleName", u"x"));
  EXPECT_FALSE(WriteProfileString(m_path, u"Kelvrane", u"Handle=Name", u"x"));
}

TEST_F(ProfileTest, WritesThroughASymbolicLink) {
  WriteRaw("[Kelvrane]\nHandleName=Old\n");
  const std::string link = m_dir + "/link.INI";
  ASSERT_EQ(symlink(m_path.c_str(), link.c_str()), 0);
  ASSERT_TRUE(WriteProfileString(link, u"Kelvrane", u"HandleName", u"New"));
  EXPECT_EQ(Handle(), u"New");
  struct stat info {};
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST(ProfileFilePathTest, ConfigHomeThenHome) {
  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  const char* old_home = std::getenv("HOME");
  const std::string saved_config = old_config ? old_config : "", saved_home = old_home ? old_home : "";

  setenv("XDG_CONFIG_HOME", "/cfg/", 1);
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(ProfileFilePath(), "/cfg/kelvrane/kelvrane.INI");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(ProfileFilePath(), "/home/u/.config/kelvrane/kelvrane.INI");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(ProfileFilePath(), "/home/u/.config/kelvrane/kelvrane.INI");
  unsetenv("HOME");
  EXPECT_EQ(ProfileFilePath(), "");

  if (old_config) setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
  if (old_home) setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace kelvrane
