// The site in the open: idle and slow connections, oversized headers, a
// second site on the same address, posts from other sites, the headers
// every answer carries, the request log, and pages kept until the results
// change.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "common/utf.h"
#include "publish/result_url.h"
#include "site/confirmation_form.h"
#include "site/held_connections.h"
#include "site/options.h"
#include "site/secret.h"
#include "site/server.h"
#include "tests/site/site_fixture.h"

namespace kelvrane::site {
namespace {

// Drops the scheme and host so that the request goes to the site under test. If the path were not
// in the URL, substr would throw and the test would fail there.
std::string SubmissionPath(int32_t score) {
  CString url;
  EXPECT_TRUE(
      BuildSubmissionUrl(u"guard", u"Guard CPU", u"Debian 12", u"3.400GHz", {score, 8, 4}, &url)
          .ok());
  const std::string encoded = EncodeUrlForHandOver(url);
  return encoded.substr(encoded.find("/kelvrane/"));
}

// Serves a site with a short request deadline and a log kept in memory. The log callback uses this
// object's members, so the site has to be stopped before they are destroyed, which the inherited
// TearDown sees to.
class GuardTest : public SiteFixture {
 protected:
  void SetUp() override {
    SiteSettings settings;
    settings.secret = "0123456789abcdef0123456789abcdef";
    settings.rate_limit = 0;
    settings.check = BuiltInCheckSettings(1000000);
    settings.threads = 4;
    // Short enough that the deadline test sees a slow request cut off within seconds.
    settings.limits.request_seconds = 2;
    // Called from the site's threads while the test reads the text, so both sides take the mutex.
    settings.log = [this](const std::string& line) {
      std::lock_guard lock(m_logMutex);
      m_strLog += line + "\n";
    };
    ASSERT_NO_FATAL_FAILURE(StartSite("guard", settings));
    // Has to follow StartSite, which creates the client.
    m_pClient->set_keep_alive(true);
  }

  // Returns a copy made under the lock; a reference would be read while the site appends to the
  // string.
  std::string Log() {
    std::lock_guard lock(m_logMutex);
    return m_strLog;
  }

  // Confirms a submission; the form to post.
  httplib::Params Confirm(int32_t score) {
    auto page = m_pClient->Get(SubmissionPath(score));
    EXPECT_TRUE(page && page->status == 200);
    return page ? ConfirmationForm(page->body) : httplib::Params{};
  }

  // Gives 0 when no answer came, without recording a failure of its own.
  size_t Stored() {
    auto r = m_pClient->Get("/kelvrane/api/results?limit=1000");
    return r ? nlohmann::json::parse(r->body)["results"].size() : 0;
  }

  // A bare connection lets a test decide when each byte is sent, which the HTTP client does not
  // offer. The caller owns the descriptor and closes it.
  int RawSocket() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(m_pSite->port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
  }

  std::mutex m_logMutex;
  std::string m_strLog;
};

TEST_F(GuardTest, IdleAndSlowConnectionsDoNotStopTheSite) {
  // Far more than the site's 4 handler threads, held while pages are asked for.
  HeldConnections held(m_pSite->port(), 300, 40);
  // Checked first, because the answers below prove nothing unless the connections are really being
  // held.
  EXPECT_EQ(held.idle_open(), 300);
  EXPECT_EQ(held.slow_open(), 40);
  for (const char* path :
       {"/healthz", "/kelvrane/ranking", "/kelvrane/fftentry2.cgi?ACTION=noregist",
        "/kelvrane/api/cpus?threads=1"}) {
    SCOPED_TRACE(path);
    // Asked repeatedly, so that one answer from a handler that happened to be free is not enough
    // to pass.
    for (int i = 0; i < 5; ++i) {
      auto r = m_pClient->Get(path);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 200);
    }
  }
  // Storing has to work under the same load, which takes a page fetch and then a post.
  const httplib::Params form = Confirm(1234);
  auto stored = m_pClient->Post("/kelvrane/fftsend2.cgi", form);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->status, 303);
}

TEST_F(GuardTest, ARequestMustArriveWithinItsDeadline) {
  // One byte every 100 ms keeps every single read short; the whole request
  // (2 s here) is what is limited.
  const int fd = RawSocket();
  // The request is 104 bytes long, so at up to 100 ms a byte it takes about 10 s against a limit
  // of 2 s. The site should close after roughly 20 bytes.
  const std::string request =
      "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(60, 'a') + "\r\n\r\n";
  bool closed = false;
  for (size_t i = 0; i < request.size() && !closed; ++i) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
    // the whole test program.
    closed = ::send(fd, &request[i], 1, MSG_NOSIGNAL) != 1;
    pollfd p{fd, POLLIN, 0};
    // The poll sets the pace and also notices the close. When it reports something, recv returning
    // 0 means an orderly close and a negative value a reset; if bytes arrive instead, the loop
    // carries on.
    if (!closed && ::poll(&p, 1, 100) > 0) {
      char buffer[256];
      closed = ::recv(fd, buffer, sizeof buffer, 0) <= 0;
    }
  }
  ::close(fd);
  EXPECT_TRUE(closed) << "a request sent over 8 s was still being read";
  // The socket closes as the deadline passes; the log line follows.
  for (int i = 0; i < 200 && Log().find("request not complete") == std::string::npos; ++i) {
    // Waits at most 200 × 10 ms = 2 s for the line, since the log may lag behind the closed
    // socket.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(Log().find("request not complete within 2 s"), std::string::npos) << Log();
}

TEST_F(GuardTest, TooManyOrTooLargeHeadersAreRefused) {
  struct Case {
    const char* what;
    size_t lines, line_size;
    int status;
  };
  // The 400 header lines add up to 7,890 bytes, not counting the client's own, so that case is
  // large in number more than in size. The last case goes past 8 KiB with a single line.
  const Case cases[] = {
      {"90 lines", 90, 10, 200},  // and the client's own few
      {"400 lines", 400, 10, 431},
      {"9 KiB in one line", 1, 9 * 1024, 431},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new client for each case, so a connection closed by a refusal does not affect the next
    // one.
    httplib::Client client("127.0.0.1", m_pSite->port());
    httplib::Headers headers;
    for (size_t i = 0; i < c.lines; ++i)
      headers.emplace("X-H" + std::to_string(i), std::string(c.line_size, 'v'));
    auto r = client.Get("/healthz", headers);
    if (c.status == 200) {
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 200);
    } else if (r) {  // the site may close before the client has sent everything
      EXPECT_EQ(r->status, c.status);
    }
  }
  // 400,000 short lines (3.2 MB): refused after the first 8 KiB.
  const int fd = RawSocket();
  // Without timeouts a blocking send or recv could hang the test if the site neither read nor
  // closed.
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string chunk = "GET /healthz HTTP/1.1\r\nHost: x\r\n";
  std::string lines;
  // Each line is 8 bytes, so one block is 64,000 bytes and 50 blocks make 3.2 MB. No blank line is
  // ever sent, so the headers do not end and the site has to decide while they are still arriving.
  for (int i = 0; i < 8000; ++i) lines += "X-A: b\r\n";
  bool refused_early = false;
  for (int i = 0; i < 50 && !refused_early; ++i) {
    chunk += lines;
    // A short write counts as a refusal too: the site has stopped taking data, by closing or by
    // not reading until the timeout.
    refused_early =
        ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(chunk.size());
    chunk.clear();
  }
  char answer[64] = {};
  // One byte is held back so that the zeroed buffer stays a terminated string. No answer is
  // acceptable if sending had already failed, because a reset can discard the 431 before it is
  // read.
  const ssize_t n = ::recv(fd, answer, sizeof answer - 1, 0);
  ::close(fd);
  if (n > 0) {
    EXPECT_EQ(std::string(answer).rfind("HTTP/1.1 431", 0), 0u) << answer;
  }
  EXPECT_TRUE(refused_early || n > 0) << "3.2 MB of header lines were taken in";

  auto health = m_pClient->Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
}

TEST_F(GuardTest, ASecondSiteOnTheSameAddressIsRefused) {
  // Shares the store but is only bound, not served. If both sockets used SO_REUSEPORT, Linux could
  // let this Bind succeed and split the connections between the two sites.
  Site second(*m_pStore, SiteSettings{});
  std::string error;
  EXPECT_FALSE(second.Bind("127.0.0.1", m_pSite->port(), &error));
  EXPECT_NE(error.find("in use"), std::string::npos) << error;
}

TEST_F(GuardTest, PostsFromAnotherSitesPageAreRefused) {
  const std::string self = "http://127.0.0.1:" + std::to_string(m_pSite->port());
  struct Case {
    const char *what, *header, *value;
    int status;
  };
  // A null value stands for the site's own address, which is known only at run time because the
  // port is chosen at start. With a null header as well, the post carries neither Origin nor
  // Referer.
  const Case cases[] = {
      {"other origin", "Origin", "https://evil.example", 403},
      {"other origin, same host another port", "Origin", "http://127.0.0.1:1", 403},
      {"opaque origin", "Origin", "null", 403},
      {"other referer", "Referer", "https://evil.example/page.html", 403},
      {"own origin", "Origin", nullptr, 303},
      {"own referer", "Referer", nullptr, 303},
      {"neither (a program)", nullptr, nullptr, 303},
  };
  // Raised for each case so that each post is a new submission; a repeated one could be redirected
  // without adding a row, and the running count would be off.
  int32_t score = 100;
  size_t stored = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    httplib::Headers headers;
    if (c.header)
      headers.emplace(c.header, c.value ? std::string(c.value) : self + "/kelvrane/fftsend2.cgi?x");
    auto r = m_pClient->Post("/kelvrane/fftsend2.cgi", headers, Confirm(++score));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    if (c.status == 303) ++stored;
    // Compared after each case, so a refused post that was stored all the same is caught at the
    // case that caused it.
    EXPECT_EQ(Stored(), stored);
  }
  EXPECT_NE(Log().find("posted from another site (evil.example)"), std::string::npos) << Log();
}

TEST_F(GuardTest, EveryAnswerForbidsFramingInlineScriptAndSniffing) {
  // Covers a plain answer, a page and a 404, since headers set only on the normal path would be
  // missing from an error page.
  for (const char* path : {"/healthz", "/kelvrane/ranking", "/kelvrane/nothing"}) {
    SCOPED_TRACE(path);
    auto r = m_pClient->Get(path);
    ASSERT_TRUE(r);
    const std::string policy = r->get_header_value("Content-Security-Policy");
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos);
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos);
    EXPECT_EQ(policy.find("script-src 'self' 'unsafe-inline'"), std::string::npos);
    EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_FALSE(r->get_header_value("Referrer-Policy").empty());
    EXPECT_EQ(r->body.find("<script>"), std::string::npos);
  }
}

TEST_F(GuardTest, RequestsAreLoggedWithTheSenderKeyNotTheAddress) {
  m_pClient->Get("/kelvrane/result?id=7");
  // The store is empty, so result 7 gives a 404. The line still has to appear, with path, query
  // and status, and with the sender's key where an address might be expected.
  const std::string log = Log();
  EXPECT_NE(log.find("GET /kelvrane/result?id=7 404 sender="), std::string::npos) << log;
  EXPECT_EQ(log.find("127.0.0.1"), std::string::npos) << log;
}

TEST_F(GuardTest, KeptPagesChangeWithStoredAndHiddenResults) {
  // The form of an older program: workload revision 1.
  const std::vector<std::string> pages = {"/kelvrane/api/cpus?threads=4",
                                          "/kelvrane/ranking?threads=4&revision=1",
                                          "/kelvrane/api/results"};
  std::vector<std::string> before;
  // This first round gives the site the chance to keep each page before anything is stored. The
  // same URLs are asked for again below, so a kept page that was not renewed would come back
  // unchanged.
  for (const std::string& p : pages) before.push_back(m_pClient->Get(p)->body);
  ASSERT_EQ(m_pClient->Post("/kelvrane/fftsend2.cgi", Confirm(4321))->status, 303);
  std::vector<std::string> stored;
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(pages[i]);
    stored.push_back(m_pClient->Get(pages[i])->body);
    EXPECT_NE(stored[i], before[i]);
    EXPECT_NE(stored[i].find("Guard CPU"), std::string::npos);
  }
  // Hidden by another process (the command line) on the same database.
  Store other("sqlite:" + (m_folder / "r.db").string(), 1);
  // The database is new for this test, so the one stored result has id 1.
  ASSERT_TRUE(other.SetHidden(1, true));
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(pages[i]);
    EXPECT_EQ(m_pClient->Get(pages[i])->body.find("Guard CPU"), std::string::npos);
  }
  ASSERT_TRUE(other.SetHidden(1, false));
  for (size_t i = 0; i < pages.size(); ++i)
    EXPECT_EQ(m_pClient->Get(pages[i])->body, stored[i]) << pages[i];
}

TEST(SiteOptionsTest, HelpVersionAndUnknownOptions) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string error;
  };
  // An option given with "=1" is named without its value in the message. "--listen" stands last,
  // with no argument left to serve as its value.
  const Case cases[] = {
      {{"--help"}, true, ""},
      {{"--version"}, true, ""},
      {{"--bogus"}, false, "unknown option \"--bogus\""},
      {{"--bogus=1"}, false, "unknown option \"--bogus\""},
      {{"--listen"}, false, "--listen needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    SiteOptions o;
    std::string error;
    EXPECT_EQ(ParseSiteOptions(c.args, &o, &error), c.ok);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(SecretFileTest, ALinkADirectoryOrAPipeIsNamedAsSuch) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("kelvrane-secret-kinds-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "dir");
  const std::string real = (folder / "real").string();
  // The link will point at a secret that loads normally, so the refusal can only be about the link
  // itself.
  LoadOrCreateSecret(real);
  std::filesystem::create_symlink(real, folder / "link");
  // Opening a pipe for reading normally blocks until a writer appears, so the loader has to
  // recognise it without such an open. Mode 0600 keeps the permissions from being the reason for
  // the refusal.
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  const std::pair<const char*, const char*> cases[] = {
      {"link", "symbolic link"}, {"dir", "directory"}, {"fifo", "named pipe"}};
  for (const auto& [name, what] : cases) {
    SCOPED_TRACE(name);
    // Written out instead of EXPECT_THROW because the message is checked as well: it has to name
    // the kind of thing found at the path.
    try {
      LoadOrCreateSecret((folder / name).string());  // must not wait on the pipe
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(what), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kelvrane::site
