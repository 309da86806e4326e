/*
 * Runs a real site over HTTP on loopback and checks what a browser, a client program and the JSON
 * API get back. Most tests take the same path: SubmissionQuery builds a query, Confirm fetches the
 * confirmation page and lifts out its hidden fields, Post sends those fields back, and the API or
 * a page shows what was stored. The site reads its time from m_nNow, so a test can age a form
 * without waiting. The last three tests call form parsing, client address selection and secret
 * handling directly, with no site serving.
 */
#include "site/server.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "common/utf.h"
#include "publish/result_url.h"
#include "site/confirmation_form.h"
#include "site/secret.h"
#include "tests/site/site_fixture.h"

namespace kelvrane::site {
namespace {

// The query of a submission URL exactly as the program hands it to a browser.
std::string SubmissionQuery(const CString& handle, int32_t score, int32_t threads = 4) {
  // The CPU name goes in with a plus sign and three trailing blanks. Both matter later: the plus
  // travels as "!" in the query, and the stored name is expected back as "Test+ CPU" without the
  // blanks.
  CString url;
  EXPECT_TRUE(BuildSubmissionUrl(handle, u"Test+ CPU   ", u"Debian 12", u"3.400GHz",
                                 {score, 8, threads}, &url)
                  .ok());
  const std::string encoded = EncodeUrlForHandOver(url);
  // Only the part after the first '?' is returned, since Confirm puts its own path in front.
  // Without a '?' find gives npos, npos + 1 wraps to 0, and the whole URL would come back.
  return encoded.substr(encoded.find('?') + 1);
}

// The site calls back into this object for its time, so the site must be stopped before m_nNow
// goes away. The inherited TearDown does that, joining the serving thread before the members are
// destroyed.
class SiteTest : public SiteFixture {
 protected:
  // Zero sets no limit on posts, which tests that send many results from the one loopback address
  // depend on.
  void SetUp() override { Start(0); }

  void Start(int64_t rate_limit) {
    SiteSettings settings;
    settings.secret = "0123456789abcdef0123456789abcdef";
    settings.rate_limit = rate_limit;
    // The test client connects from this address, so the site believes its X-Forwarded-For header.
    // Tests use that to pose as several senders.
    settings.trusted_proxies = {"127.0.0.1"};
    settings.check = BuiltInCheckSettings(1000000);
    settings.threads = 4;
    settings.now = [this] { return m_nNow.load(); };
    // An ASSERT inside StartSite returns from StartSite alone. Without this wrapper a failed Bind
    // would carry on to the next line, where m_pClient has not been created yet.
    ASSERT_NO_FATAL_FAILURE(StartSite("site", settings));
    m_pClient->set_connection_timeout(5);
  }

  // The confirmation page's hidden fields.
  httplib::Params Confirm(const std::string& query) {
    auto page = m_pClient->Get("/kelvrane/fftsend2.cgi?" + query);
    EXPECT_TRUE(page);
    // ASSERT macros need a void function, so the failure is recorded with EXPECT and an empty form
    // is returned instead of reading a response that is not there.
    if (!page) return {};
    EXPECT_EQ(page->status, 200) << page->body;
    EXPECT_EQ(page->body.find("<script"), std::string::npos);
    return ConfirmationForm(page->body);
  }

  // Gives the HTTP status, or -1 when no answer came, which matches no expected status. The client
  // does not follow redirects by default, so a stored result shows up here as the 303 itself, with
  // its target in `location`.
  int Post(const httplib::Params& form, std::string* location = nullptr,
           const httplib::Headers& headers = {}) {
    auto r = m_pClient->Post("/kelvrane/fftsend2.cgi", headers, form);
    if (!r) return -1;
    if (location) *location = r->get_header_value("Location");
    return r->status;
  }

  // An answer with another status is recorded as a failure but still parsed, so a body that is not
  // JSON throws and ends the test. With no answer the result is a null value.
  nlohmann::json Api(const std::string& path) {
    auto r = m_pClient->Get(path);
    EXPECT_TRUE(r && r->status == 200);
    return r ? nlohmann::json::parse(r->body) : nlohmann::json{};
  }

  // The limit has to stay within what the API accepts: 1000 is taken, while 100000 gets a 400 in
  // the bad request test.
  size_t Stored() { return Api("/kelvrane/api/results?limit=1000")["results"].size(); }

  // Atomic because the site's threads read it while the test moves it. The start value is
  // 2027-01-15T08:00:00Z, the received_at that the first test expects.
  std::atomic<int64_t> m_nNow{1'800'000'000};
};

TEST_F(SiteTest, ConfirmStoreAndShowMarked) {
  // The handle mixes characters with a meaning in a URL (plus, blank, hash, percent) with Japanese
  // text and an emoji, which takes a surrogate pair in UTF-16 and four bytes in UTF-8. One wrong
  // escape on the way would change it.
  const httplib::Params form = Confirm(SubmissionQuery(u"太郎+花子 #1 100%😀", 4321));
  std::string location;
  ASSERT_EQ(Post(form, &location), 303);
  EXPECT_NE(location.find("/kelvrane/fftentry2.cgi?ACTION=noregist"), std::string::npos);
  // A double click: the same form again stores nothing new.
  std::string again;
  EXPECT_EQ(Post(form, &again), 303);
  EXPECT_EQ(again, location);

  // A browser keeps the anchor to itself.
  const size_t path_start = location.find("/kelvrane/");
  // Cuts the path and query out of the redirect target. If there is no '#', the count becomes huge
  // and substr simply runs to the end.
  auto list = m_pClient->Get(location.substr(path_start, location.find('#') - path_start));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->status, 200);
  EXPECT_NE(list->body.find("class=\"mark\""), std::string::npos);
  // The text says "1st of 1 result": the redirect leads to a list that marks the new row and
  // states its rank.
  EXPECT_NE(list->body.find("1 件中 1 位"), std::string::npos);
  EXPECT_NE(list->body.find("太郎+花子 #1 100%😀"), std::string::npos);

  const nlohmann::json results = Api("/kelvrane/api/results");
  // Must stop the test on failure, because indexing a const JSON array past its end is undefined.
  ASSERT_EQ(results["results"].size(), 1u);
  const nlohmann::json& r = results["results"][0];
  for (const char* key :
       {"id", "handle", "cpu", "os", "clock", "processors", "threads", "score", "received_at"}) {
    EXPECT_TRUE(r.contains(key)) << key;
  }
  EXPECT_EQ(r["handle"], "太郎+花子 #1 100%😀");
  EXPECT_EQ(r["cpu"], "Test+ CPU");
  EXPECT_EQ(r["score"], 4321);
  EXPECT_EQ(r["clock"], "3.400GHz");
  EXPECT_EQ(r["received_at"], "2027-01-15T08:00:00Z");

  const nlohmann::json cpus = Api("/kelvrane/api/cpus?threads=4");
  ASSERT_EQ(cpus["cpus"].size(), 1u);
  for (const char* key : {"cpu", "threads", "results", "median", "q1", "q3", "best"}) {
    EXPECT_TRUE(cpus["cpus"][0].contains(key)) << key;
  }
  // The result ran with 4 threads, so the group list for 1 thread has to be empty.
  EXPECT_TRUE(Api("/kelvrane/api/cpus?threads=1")["cpus"].empty());

  const std::string id = std::to_string(r["id"].get<int64_t>());
  // The plus in the processor name is written %2B here, since a bare plus in a query stands for a
  // blank.
  for (const std::string& path :
       {"/kelvrane/result?id=" + id, std::string("/kelvrane/cpu?name=Test%2B%20CPU"),
        std::string("/kelvrane/ranking?threads=4"), std::string("/kelvrane/ranking")}) {
    SCOPED_TRACE(path);
    auto page = m_pClient->Get(path);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("lang=\"ja\""), std::string::npos);
  }
}

TEST_F(SiteTest, MarkupInValuesIsEscaped) {
  const httplib::Params form = Confirm(SubmissionQuery(u"<b>\"x'</b>", 10));
  ASSERT_EQ(Post(form), 303);
  auto list = m_pClient->Get("/kelvrane/fftentry2.cgi?ACTION=noregist");
  ASSERT_TRUE(list);
  // Looks for the tag together with the quote and the x, which ties the match to this handle and
  // not to some other b element on the page.
  EXPECT_EQ(list->body.find("<b>\"x"), std::string::npos);
  EXPECT_NE(list->body.find("&lt;b&gt;&quot;x&apos;&lt;/b&gt;"), std::string::npos);
}

TEST_F(SiteTest, PagesAreNeverBrotliCompressed) {
  // The library's Brotli runs at its slowest setting: a large page took near
  // a second for every browser, which all offer "br".
  for (const char* offered : {"br", "gzip, deflate, br"}) {
    SCOPED_TRACE(offered);
    auto r = m_pClient->Get("/kelvrane/ranking", {{"Accept-Encoding", offered}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // A missing header reads as an empty string, so an uncompressed answer passes as well as a
    // gzip one.
    EXPECT_NE(r->get_header_value("Content-Encoding"), "br");
  }
}

TEST_F(SiteTest, ForgedStaleOrChangedConfirmationsStoreNothing) {
  const httplib::Params form = Confirm(SubmissionQuery(u"a", 100));
  struct Case {
    const char* what;
    std::string field, value;
  };
  // Each case spoils one field and leaves the other two as issued. The changed query is itself a
  // well-formed submission with a score of 200, so it is the token, made for the score of 100,
  // that no longer fits.
  const Case cases[] = {
      {"token changed", "token", std::string(64, '0')},
      {"token missing", "token", ""},
      {"query changed", "q", SubmissionQuery(u"a", 200)},
      {"time changed", "t", std::to_string(m_nNow.load() - 1)},
      {"time not a number", "t", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    httplib::Params forged = form;
    // Params is a multimap: emplace alone would add a second value beside the real one, so the old
    // value is removed first.
    forged.erase(c.field);
    forged.emplace(c.field, c.value);
    EXPECT_EQ(Post(forged), 403);
  }
  // A form 3601 seconds old is refused. Turning the clock back and posting the same form then
  // succeeds, which shows that age was the reason and that the refused attempts did not use the
  // form up.
  m_nNow += 3601;
  EXPECT_EQ(Post(form), 403);
  EXPECT_EQ(Stored(), 0u);
  m_nNow -= 3601;
  EXPECT_EQ(Post(form), 303);
  EXPECT_EQ(Stored(), 1u);
}

TEST_F(SiteTest, BadRequestsGetAClearRefusalAndTheSiteKeepsServing) {
  struct Case {
    const char* what;
    std::string path;
    int status;
    std::string text;  // in the page
  };
  // The text to find names the field or thing at fault, so a case cannot pass on a refusal for
  // some other reason. In the threads case PROCESSER=1 allows 2 × 1 = 2 threads and THREAD=3 is
  // one too many.
  const Case cases[] = {
      {"bad check value",
       "/kelvrane/fftsend2.cgi?" +
           [] {
             const std::string q = SubmissionQuery(u"a", 100);
             // Keeps the query up to its check value and puts 1 in its place, leaving the other
             // fields before it as they were built.
             return q.substr(0, q.find("&1354WC=")) + "&1354WC=1";
           }(),
       400, "1354WC"},
      {"threads above twice the processors",
       "/kelvrane/"
       "fftsend2.cgi?ACTION=regist&HANDLE=a&CPU=c&OS=o&FREQ=1.000GHz&PROCESSER=1&THREAD=3&1354WC=" +
           std::to_string(CheckValue(5)),
       400, "THREAD"},
      {"no query", "/kelvrane/fftsend2.cgi", 400, "クエリ"},
      {"long URI", "/kelvrane/fftsend2.cgi?" + std::string(9000, 'A'), 414, "URL"},
      {"list without ACTION", "/kelvrane/fftentry2.cgi", 400, "noregist"},
      {"list threads not a number", "/kelvrane/fftentry2.cgi?ACTION=noregist&threads=x", 400,
       "threads"},
      {"api limit too large", "/kelvrane/api/results?limit=100000", 400, "limit"},
      {"unknown processor", "/kelvrane/cpu?name=nothing", 404, "プロセッサ"},
      {"unknown result", "/kelvrane/result?id=99", 404, "結果"},
      {"unknown page", "/kelvrane/nothing", 404, "見つかりません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = m_pClient->Get(c.path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_NE(r->body.find(c.text), std::string::npos) << r->body;
  }
  // The body is sent as a raw string with the form content type, so its 20,000 bytes arrive as an
  // oversized form.
  auto big = m_pClient->Post("/kelvrane/fftsend2.cgi", std::string(20000, 'x'),
                             "application/x-www-form-urlencoded");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
  EXPECT_EQ(Stored(), 0u);
  auto health = m_pClient->Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
}

TEST_F(SiteTest, RateLimitPerSenderBehindATrustedProxy) {
  // SetUp has already started a site. It must be stopped first, because StartSite assigns to
  // m_thread and assigning over a running std::thread terminates the program.
  TearDown();
  Start(2);
  // Only the POST carries the forwarded address; the page fetch inside Confirm does not. The
  // scores differ because a repeated submission would store no new row and upset the final count.
  auto send = [&](const char* forwarded_for, int32_t score) {
    return Post(Confirm(SubmissionQuery(u"r", score)), nullptr,
                {{"X-Forwarded-For", forwarded_for}});
  };
  EXPECT_EQ(send("203.0.113.5", 1), 303);
  EXPECT_EQ(send("198.51.100.1, 203.0.113.5", 2),
            303);  // a client-written hop does not change the sender
  EXPECT_EQ(send("203.0.113.5", 3), 429);
  EXPECT_EQ(send("203.0.113.6", 4), 303);
  EXPECT_EQ(Stored(), 3u);
}

// A query with the run's fields a newer program appends.
std::string WithRun(const std::string& query, const std::string& revision,
                    const std::string& disturbed, const std::string& vm) {
  // The check value stays the one built for the plain query, and the site still accepts the longer
  // query.
  return query + "&VERSION=1.4.0&REVISION=" + revision + "&KERNEL=avx2&DISTURBED=" + disturbed +
         "&SPREAD=0.8&VM=" + vm;
}

TEST_F(SiteTest, RunFieldsStoredMarkedAndGroupedApart) {
  const struct {
    std::string query;
    const char* from;
  } sent[] = {
      {SubmissionQuery(u"old", 1000), "192.0.2.1"},
      {WithRun(SubmissionQuery(u"quiet", 1100), "1", "0", "0"), "192.0.2.2"},
      {WithRun(SubmissionQuery(u"busy", 9000), "1", "1", "0"), "192.0.2.3"},
      {WithRun(SubmissionQuery(u"guest", 700), "1", "0", "1"), "192.0.2.3"},
      {WithRun(SubmissionQuery(u"next", 5000), "2", "0", "0"), "192.0.2.3"},
  };
  // All five share one processor name and 4 threads, so only revision and machine kind can split
  // them into groups.
  for (const auto& s : sent) {
    SCOPED_TRACE(s.query);
    ASSERT_EQ(Post(Confirm(s.query), nullptr, {{"X-Forwarded-For", s.from}}), 303);
  }

  std::map<std::string, nlohmann::json> by_handle;
  // Kept in a variable because a range-for over a part of a temporary would outlive the temporary
  // before C++23.
  const nlohmann::json results = Api("/kelvrane/api/results");
  for (const nlohmann::json& r : results["results"]) by_handle[r["handle"]] = r;
  ASSERT_EQ(by_handle.size(), 5u);
  const nlohmann::json& old = by_handle["old"];
  // A query without the run's fields counts as revision 1 and is ranked, while the values it did
  // not send are null and not zero or false.
  EXPECT_EQ(old["revision"], 1);
  for (const char* key : {"version", "kernel", "disturbed", "spread", "virtual"}) {
    EXPECT_TRUE(old[key].is_null()) << key;
  }
  EXPECT_EQ(old["ranked"], true);
  const nlohmann::json& busy = by_handle["busy"];
  EXPECT_EQ(busy["version"], "1.4.0");
  EXPECT_EQ(busy["kernel"], "avx2");
  EXPECT_EQ(busy["disturbed"], true);
  EXPECT_EQ(busy["spread"], 0.8);
  EXPECT_EQ(busy["virtual"], false);
  EXPECT_EQ(busy["ranked"], false);
  EXPECT_EQ(by_handle["guest"]["virtual"], true);

  // Every group without a filter, each saying its revision and machine kind.
  const nlohmann::json all = Api("/kelvrane/api/cpus");
  ASSERT_EQ(all["cpus"].size(), 3u);
  for (const nlohmann::json& g : all["cpus"]) {
    SCOPED_TRACE(g.dump());
    // This group holds old (1000), quiet (1100) and busy (9000). All three count as results, but
    // only the two undisturbed ones are ranked, so the median is (1000 + 1100) / 2 = 1050. The
    // guest and the revision 2 result form groups of one.
    const bool bare_first = g["revision"] == 1 && g["virtual"] == false;
    EXPECT_EQ(g["results"], bare_first ? 3 : 1);
    EXPECT_EQ(g["ranked"], bare_first ? 2 : 1);
    if (bare_first) {
      EXPECT_EQ(g["median"], 1050);  // the disturbed 9000 left out
    }
  }
  const nlohmann::json guests = Api("/kelvrane/api/cpus?virtual=1");
  ASSERT_EQ(guests["cpus"].size(), 1u);
  EXPECT_EQ(guests["cpus"][0]["median"], 700);
  EXPECT_EQ(Api("/kelvrane/api/cpus?revision=2&virtual=0")["cpus"][0]["median"], 5000);

  // Pages: this build's revision on bare metal, the others a link away.
  auto ranking = m_pClient->Get("/kelvrane/ranking?threads=4&revision=1&virtual=0");
  ASSERT_TRUE(ranking && ranking->status == 200);
  // The text says that 2 of 3 results were counted, the same split as in the API. The links are
  // searched with &amp; because they stand in HTML.
  EXPECT_NE(ranking->body.find("3 件中 2 件を集計"), std::string::npos);
  EXPECT_NE(ranking->body.find("revision=1&amp;virtual=1"), std::string::npos);
  EXPECT_NE(ranking->body.find("revision=2&amp;virtual=0"), std::string::npos);
  auto list = m_pClient->Get("/kelvrane/fftentry2.cgi?ACTION=noregist");
  ASSERT_TRUE(list && list->status == 200);
  EXPECT_NE(list->body.find("class=\"disturbed\""), std::string::npos);
  EXPECT_NE(list->body.find("class=\"tag vm\">VM"), std::string::npos);
  // The leading blank and the closing quote match the class as the last of several in its
  // attribute.
  EXPECT_NE(list->body.find(" unranked\""), std::string::npos);
  auto result = m_pClient->Get("/kelvrane/result?id=" + std::to_string(busy["id"].get<int64_t>()));
  ASSERT_TRUE(result && result->status == 200);
  // The page must say "no" and give the reason: the result was disturbed by other work during the
  // measurement.
  EXPECT_NE(result->body.find("いいえ (測定中にほかの処理に妨げられた結果)"), std::string::npos);
  // Filter values out of range or not numeric must be refused, not ignored, or the caller would
  // take an unfiltered answer for a filtered one.
  for (const char* bad : {"/kelvrane/api/cpus?virtual=2", "/kelvrane/api/cpus?revision=0",
                          "/kelvrane/ranking?virtual=x"}) {
    auto r = m_pClient->Get(bad);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << bad;
  }
}

TEST_F(SiteTest, OneSenderCannotMakeAModelOrRepeatAResult) {
  // A look-alike name (a no-break space) is refused: nothing stored.
  std::string query = SubmissionQuery(u"x", 5000);
  const size_t blank = query.find("CPU=Test!%20CPU");
  ASSERT_NE(blank, std::string::npos) << query;
  std::string look_alike = query;
  // The 15 characters replaced are exactly "CPU=Test!%20CPU". %C2%A0 is the UTF-8 form of the
  // no-break space, which looks like a blank but would make a separate name.
  look_alike.replace(blank, 15, "CPU=Test!%C2%A0CPU");
  auto page = m_pClient->Get("/kelvrane/fftsend2.cgi?" + look_alike);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 400);
  EXPECT_NE(page->body.find("CPU"), std::string::npos);
  // Folded blanks key one group.
  std::string padded = query;
  padded.replace(blank, 15, "CPU=Test!%20%20CPU%20");
  ASSERT_EQ(Post(Confirm(padded)), 303);

  // The same submission URL opened and confirmed twice stores one row.
  const std::string twice = SubmissionQuery(u"twice", 5100);
  std::string first, second;
  ASSERT_EQ(Post(Confirm(twice), &first), 303);
  // A minute later the second confirmation page carries another time and therefore another token.
  // The repeat has to be recognised by the submission itself, not by the form.
  m_nNow += 60;
  ASSERT_EQ(Post(Confirm(twice), &second), 303);
  EXPECT_EQ(first, second);
  EXPECT_EQ(Stored(), 2u);

  // Five results of one sender do not rank a model with the others.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Post(Confirm(SubmissionQuery(u"x", 5200 + i))), 303);
  const nlohmann::json cpus = Api("/kelvrane/api/cpus?threads=4");
  ASSERT_EQ(cpus["cpus"].size(), 1u);
  // The padded name, the "twice" result and the four scores from 5200 to 5203 make 6, all in one
  // group. They come from one address, so the ranking still reports no processor with 5 or more
  // senders.
  EXPECT_EQ(cpus["cpus"][0]["results"], 6);
  auto ranking = m_pClient->Get("/kelvrane/ranking?threads=4&revision=1");
  ASSERT_TRUE(ranking);
  EXPECT_NE(ranking->body.find("送信者が 5 人以上のプロセッサはまだありません"), std::string::npos);
}

TEST_F(SiteTest, ProcessorsComparedSideBySide) {
  ASSERT_EQ(Post(Confirm(SubmissionQuery(u"a", 1234, 4))), 303);
  std::string other = SubmissionQuery(u"b", 5678, 2);
  // Replaces the 9 characters "CPU=Test!", so the second result belongs to "Other CPU". It also
  // ran with 2 threads where the first ran with 4.
  other.replace(other.find("CPU=Test!"), 9, "CPU=Other");
  ASSERT_EQ(Post(Confirm(other)), 303);
  auto page = m_pClient->Get("/kelvrane/compare?name=Test%2B%20CPU&name=Other%20CPU&revision=1");
  ASSERT_TRUE(page);
  ASSERT_EQ(page->status, 200);
  for (const char* text : {"Test+ CPU", "Other CPU", "1,234", "5,678", "1 / 1 件"}) {
    EXPECT_NE(page->body.find(text), std::string::npos) << text;
  }
  for (const char* bad :
       {"/kelvrane/compare?name=A", "/kelvrane/compare?name=A&name=B&name=C&name=D&name=E"}) {
    auto r = m_pClient->Get(bad);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << bad;
  }
}

TEST(FormTest, PlusIsABlankEscapesAreDecodedAndBrokenPairsLeftOut) {
  // The %2B has to stay a plus, so blanks must be made from plus signs before escapes are decoded.
  // The pairs c (escape cut short) and f (not hexadecimal) are dropped whole, while an empty value
  // and an empty name are both kept.
  const http::Params form = http::ParseForm("a=1+2&b=%2B%41&c=%4&d&=e&f=%zz&g=x%20y");
  const http::Params expected = {{"a", "1 2"}, {"b", "+A"}, {"d", ""}, {"", "e"}, {"g", "x y"}};
  EXPECT_EQ(form, expected);
}

TEST(ClientAddressTest, ForwardedForOnlyFromTrustedPeers) {
  Store store("sqlite::memory:", 1);
  SiteSettings settings;
  settings.trusted_proxies = {"10.0.0.1", "10.0.0.2"};
  // Never bound to a port: ClientAddress needs only the settings and the request.
  Site site(store, settings);
  struct Case {
    const char *peer, *forwarded, *client;
  };
  const Case cases[] = {
      {"192.0.2.9", "203.0.113.5", "192.0.2.9"},   // untrusted peer: header ignored
      {"10.0.0.1", nullptr, "10.0.0.1"},           // no header
      {"10.0.0.1", "203.0.113.5", "203.0.113.5"},  // one proxy
      {"10.0.0.1", "6.6.6.6, 203.0.113.5, 10.0.0.2",
       "203.0.113.5"},                       // two proxies, a forged first hop
      {"10.0.0.1", "10.0.0.2", "10.0.0.2"},  // only proxies
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.forwarded ? c.forwarded : "none");
    http::Request req;
    req.remote_addr = c.peer;
    if (c.forwarded) req.headers.emplace("X-Forwarded-For", c.forwarded);
    EXPECT_EQ(site.ClientAddress(req), c.client);
  }
}

TEST(SecretTest, CreatedPrivateReusedAndRefusedWhenOthersMayRead) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("kelvrane-secret-" + std::to_string(::getpid()));
  // A secret left over from an earlier run with the same process number would be loaded instead of
  // created.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "secret").string();
  const std::string key = LoadOrCreateSecret(path);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask removes the file type bits and leaves the permissions, which must be read and write
  // for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_GE(key.size(), 32u);
  EXPECT_EQ(LoadOrCreateSecret(path), key);
  // A second path gets a different key, so keys are not a fixed value. The first path must keep
  // returning its own key, or forms already handed out would stop being accepted.
  EXPECT_NE(LoadOrCreateSecret((folder / "other").string()), key);
  ::chmod(path.c_str(), 0644);
  EXPECT_THROW(LoadOrCreateSecret(path), std::runtime_error);
  std::filesystem::remove_all(folder);

  // The token must depend on both the time and the key; with either left out, a form could be
  // given a new time or a token made without the key.
  EXPECT_NE(ConfirmationToken(key, "q", 1), ConfirmationToken(key, "q", 2));
  EXPECT_NE(ConfirmationToken(key, "q", 1), ConfirmationToken(key + "x", "q", 1));
  EXPECT_NE(SenderKey(key, "192.0.2.1"), SenderKey(key, "192.0.2.2"));
  EXPECT_EQ(SenderKey(key, "192.0.2.1").find("192"), std::string::npos);
}

}  // namespace
}  // namespace kelvrane::site
