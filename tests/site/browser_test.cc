// A real browser on the site: the program's submission URL opens the
// confirmation page, the confirm button is clicked, and the list shows the
// new result marked. Needs chromedriver and a running site, which
// scripts/test-site.sh starts; skipped without them.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "common/utf.h"
#include "common/version.h"
#include "publish/result_url.h"
#include "publish/submission_parser.h"
#include "site/confirmation_form.h"

namespace kelvrane {
namespace {

using nlohmann::json;

// Turns an unset variable into "", because building a std::string from a null pointer is
// undefined.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Just enough of the W3C WebDriver protocol.
class WebDriver {
 public:
  // The read timeout is the longer one because a call returns only after the browser has finished
  // the command, such as starting up or loading a page.
  explicit WebDriver(const std::string& address) : m_http(address) {
    m_http.set_connection_timeout(5);
    m_http.set_read_timeout(60);
  }

  // Sends one command and returns the "value" member of the answer. A lost connection and a status
  // other than 200 both throw, so callers need no checks and a failed step ends the test; the body
  // is parsed first to put the driver's own error into the message.
  json Call(const std::string& method, const std::string& path, const json& body = json::object()) {
    httplib::Result r = method == "GET"      ? m_http.Get(path)
                        : method == "DELETE" ? m_http.Delete(path)
                                             : m_http.Post(path, body.dump(), "application/json");
    if (!r) throw std::runtime_error("no answer from chromedriver for " + path);
    json answer = json::parse(r->body);
    if (r->status != 200) throw std::runtime_error(path + ": " + answer.dump());
    return answer["value"];
  }

  // Must run before the other commands, whose paths begin with the session path stored here.
  void Start() {
    const json capabilities = {
        {"capabilities",
         {{"alwaysMatch",
           {{"browserName", "chrome"},
            {"goog:chromeOptions",
             {{"binary", "/usr/lib/chromium/chromium"},
              {"args",
               {"--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-first-run", "--disable-quic", "--window-size=1000,1100", "--lang=ja"}}}}}}}}};
    m_strSession =
        "/session/" + Call("POST", "/session", capabilities)["sessionId"].get<std::string>();
  }
  // Ends the session, and the browser with it, also when an ASSERT or an exception leaves the test
  // early. Exceptions stop here because one escaping a destructor calls std::terminate.
  ~WebDriver() {
    if (m_strSession.empty()) return;
    try {
      Call("DELETE", m_strSession);
    } catch (...) {
    }
  }

  void Open(const std::string& url) { Call("POST", m_strSession + "/url", {{"url", url}}); }
  std::string Url() { return Call("GET", m_strSession + "/url").get<std::string>(); }
  std::string Find(const std::string& css) {
    // The WebDriver standard returns an element as an object with this fixed key; its value is the
    // id for Click, Text and Attribute. A selector that matches nothing makes Call throw, so Find
    // also serves as a check.
    return Call("POST", m_strSession + "/element",
                {{"using", "css selector"}, {"value", css}})["element-6066-11e4-a52e-4f735466cecf"]
        .get<std::string>();
  }
  void Click(const std::string& element) {
    Call("POST", m_strSession + "/element/" + element + "/click");
  }
  std::string Text(const std::string& element) {
    return Call("GET", m_strSession + "/element/" + element + "/text").get<std::string>();
  }
  std::string Attribute(const std::string& element, const std::string& name) {
    // The driver answers null for an attribute that is absent, which becomes "".
    const json value = Call("GET", m_strSession + "/element/" + element + "/attribute/" + name);
    return value.is_string() ? value.get<std::string>() : "";
  }
  void Resize(int width, int height) {
    Call("POST", m_strSession + "/window/rect", {{"width", width}, {"height", height}});
  }
  void Screenshot(const std::string& path) {
    const std::string base64 = Call("GET", m_strSession + "/screenshot").get<std::string>();
    std::string png(base64.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(png.data()),
                                  reinterpret_cast<const unsigned char*>(base64.data()),
                                  static_cast<int>(base64.size()));
    ASSERT_GT(n, 0);
    // EVP_DecodeBlock yields 3 bytes for every 4 characters and counts '=' as zero bytes, so these
    // must be cut off. "TQ==" gives n = 3 with padding 2, which leaves 1 byte.
    size_t padding = 0;
    while (padding < base64.size() && base64[base64.size() - 1 - padding] == '=') ++padding;
    png.resize(static_cast<size_t>(n) - padding);
    std::ofstream(path, std::ios::binary) << png;
  }

 private:
  httplib::Client m_http;
  std::string m_strSession;
};

// Gives the site company for the screenshots: the same machine sent by other
// senders (a trusted proxy's X-Forwarded-For), scores spread around it.
void SeedOthers(const std::string& site, const std::string& submission_url) {
  Submission s;
  SubmissionError error;
  ASSERT_TRUE(ParseSubmissionQuery(submission_url.substr(submission_url.find('?') + 1),
                                   BuiltInCheckSettings(100000000), &s, &error))
      << error.message;
  httplib::Client http(site);
  http.set_connection_timeout(5);
  http.set_read_timeout(10);
  const CString cpu = FromUtf8(s.cpu), os = FromUtf8(s.os), clock = FromUtf8(s.clock);
  for (int i = 0; i < 12; ++i) {
    // The factor runs from 80 to 117 percent: i = 0 gives 80, i = 5 gives 115, and i = 6 wraps to
    // 82. max keeps a tiny score from rounding down to 0.
    const int32_t score = std::max(1, s.score * (80 + (i * 7) % 40) / 100);
    // Four of the twelve (i = 0, 3, 6, 9) use one thread per processor; the rest are
    // single-threaded, which fills the threads=1 pages opened at the end of the test.
    const int32_t threads = i % 3 == 0 ? std::max(1, s.processors) : 1;
    CString url;
    ASSERT_TRUE(BuildSubmissionUrl(u"ユーザー" + FromUtf8(std::to_string(i + 1)), cpu, os, clock,
                                   {score, s.processors, threads}, &url)
                    .ok());
    // Of this build's workload on bare metal, like the pages' default view.
    const std::string encoded = EncodeUrlForHandOver(url) +
                                "&VERSION=1.0.0&REVISION=" + std::to_string(kWorkloadRevision) +
                                "&KERNEL=portable&DISTURBED=0&SPREAD=0.5&VM=0";
    const httplib::Headers from = {{"X-Forwarded-For", "192.0.2." + std::to_string(i + 10)}};
    // Only the path and query are kept, because the client already holds the site's address.
    auto page = http.Get(encoded.substr(encoded.find("/kelvrane/")), from);
    ASSERT_TRUE(page && page->status == 200);
    // Opening the URL yields just the confirmation page; the result is entered by posting that
    // page's form, as the button does. The client does not follow redirects by default, so the 303
    // is visible.
    auto stored = http.Post("/kelvrane/fftsend2.cgi", from, site::ConfirmationForm(page->body));
    ASSERT_TRUE(stored && stored->status == 303);
  }
}

// The program's URL as a disturbed run would send it: its run fields with
// DISTURBED=1, or all six added when the program wrote none.
std::string Disturbed(const std::string& url) {
  const size_t at = url.find("&DISTURBED=");
  if (at == std::string::npos) {
    // The parser takes the six run fields together or not at all, so DISTURBED can't be added
    // alone.
    return url + "&VERSION=1.0.0&REVISION=" + std::to_string(kWorkloadRevision) +
           "&KERNEL=portable&DISTURBED=1&SPREAD=7.5&VM=0";
  }
  std::string out = url;
  // The value is a single character, 0 or 1, so overwriting one place is enough.
  out[at + std::string("&DISTURBED=").size()] = '1';
  return out;
}

TEST(BrowserTest, ProgramsUrlConfirmedInChromiumIsListedMarked) {
  const std::string driver = Env("KELVRANE_TEST_WEBDRIVER"),
                    program_url = Env("KELVRANE_TEST_SUBMISSION_URL"),
                    site = Env("KELVRANE_TEST_SITE"), shots = Env("KELVRANE_SCREENSHOT_DIR");
  // Without a screenshot directory the test still runs, just without pictures.
  if (driver.empty() || program_url.empty() || site.empty())
    GTEST_SKIP() << "needs scripts/test-site.sh";
  SeedOthers(site, program_url);
  const std::string url = Disturbed(program_url);

  WebDriver browser(driver);
  browser.Start();
  browser.Open(url);
  const std::string confirm = browser.Find("#confirm");
  EXPECT_EQ(browser.Text(confirm), "登録する");
  if (!shots.empty()) browser.Screenshot(shots + "/site-confirmation.png");
  browser.Click(confirm);

  // Bounded wait for the 303 to the list.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Running out of time does not fail by itself; the ASSERT after the loop does and shows where
  // the browser stopped.
  while (browser.Url().find("mark=") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(browser.Url().find("fftentry2.cgi?ACTION=noregist"), std::string::npos)
      << browser.Url();
  EXPECT_NE(browser.Text(browser.Find("#marked")).find("を登録しました"), std::string::npos);
  // Element ids belong to the loaded page, so the row is read in full before the click below
  // leaves it.
  const std::string row_element = browser.Find("tr.mark");
  const std::string row = browser.Text(row_element);
  EXPECT_NE(row.find(Env("KELVRANE_TEST_HANDLE")), std::string::npos) << row;
  // A disturbed run: marked, and left out of the medians.
  EXPECT_NE(row.find("※"), std::string::npos) << row;
  EXPECT_NE(browser.Attribute(row_element, "class").find("unranked"), std::string::npos);
  EXPECT_NE(browser.Text(browser.Find("#marked")).find("集計には含まれません"), std::string::npos);
  if (!shots.empty()) browser.Screenshot(shots + "/site-list.png");

  browser.Click(browser.Find("tr.mark td:last-child a"));
  EXPECT_NE(browser.Text(browser.Find("#ranked")).find("いいえ"), std::string::npos);
  if (!shots.empty()) browser.Screenshot(shots + "/site-result.png");
  browser.Click(browser.Find("table a"));  // the processor
  browser.Find("svg rect");                // waits for the page: a missing element is an error
  EXPECT_NE(browser.Url().find("/kelvrane/cpu?name="), std::string::npos);
  if (!shots.empty()) browser.Screenshot(shots + "/site-processor.png");

  // The ranking and the list on a desktop and on a phone.
  for (const int width : {1280, 390}) {
    if (shots.empty()) break;
    browser.Resize(width, 900);
    browser.Open(site + "/kelvrane/ranking?threads=1");
    // Finding a bar, and further down an unranked row, makes sure there is content before the
    // picture is taken.
    browser.Find(".bar");
    browser.Screenshot(shots + "/site-ranking-" + std::to_string(width) + ".png");
    browser.Open(site + "/kelvrane/fftentry2.cgi?ACTION=noregist&threads=1");
    browser.Find("tr.unranked");
    browser.Screenshot(shots + "/site-list-" + std::to_string(width) + ".png");
  }
}

}  // namespace
}  // namespace kelvrane
