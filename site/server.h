// kelvrane-site's HTTP side: the confirmation of a submission, its storing,
// the pages and the JSON API.
#ifndef KELVRANE_SITE_SERVER_H_
#define KELVRANE_SITE_SERVER_H_

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "publish/submission_parser.h"
#include "site/http.h"
#include "site/page_cache.h"
#include "site/store.h"

namespace kelvrane::site {

struct SiteSettings {
  std::string secret;                        // the key of tokens and sender keys
  int64_t rate_limit = 30;                   // stored submissions per sender per hour; 0 = no limit
  int64_t token_max_age = 3600;              // seconds from confirmation page to POST
  std::vector<std::string> trusted_proxies;  // peers whose X-Forwarded-For is believed
  CheckSettings check;
  int threads = 16;              // request threads
  std::function<int64_t()> now;  // Unix seconds; the real clock when empty
  // One line per request and per failure (never an address, only sender
  // keys); nothing is logged when empty.
  std::function<void(const std::string&)> log;
  http::ServerLimits limits;  // handler_threads is taken from `threads`
};

class Site {
 public:
  Site(Store& store, SiteSettings settings);
  // Binds exclusively; false (with *error saying why) when the address
  // cannot be used. Port 0 picks a free one.
  bool Bind(const std::string& host, int port, std::string* error = nullptr);
  int port() const { return m_nPort; }
  // Serves until Stop(); requests in flight are finished first.
  bool Serve();
  void Stop();

  // The client's address as the site counts it: the peer, or behind trusted
  // proxies the nearest untrusted address of X-Forwarded-For.
  std::string ClientAddress(const http::Request& req) const;

 private:
  // Registers every URL the site answers from one table (in server.cc);
  // the pages themselves are in pages.cc.
  void Routes();
  // Refusals before routing, error pages, and the headers and log line of
  // every answer.
  void Guards();

  // The pages, one per route of the table in Routes().
  void HealthPage(const http::Request& req, http::Response& res);
  void TopPage(const http::Request& req, http::Response& res);
  void ConfirmationPage(const http::Request& req, http::Response& res);
  void StoreConfirmed(const http::Request& req, http::Response& res);
  void ListPage(const http::Request& req, http::Response& res);
  void RankingPage(const http::Request& req, http::Response& res);
  void CpuPage(const http::Request& req, http::Response& res);
  void ComparePage(const http::Request& req, http::Response& res);
  void ResultPage(const http::Request& req, http::Response& res);
  void ResultsApi(const http::Request& req, http::Response& res);
  void CpusApi(const http::Request& req, http::Response& res);

  int64_t Now() const;
  // A GET page that depends only on its URL and the stored results, kept
  // until a result is stored, hidden or shown again.
  http::Handler Cached(http::Handler handler);
  void Log(const std::string& line) const;
  bool Writable();

  Store& m_store;
  SiteSettings m_settings;
  http::Server m_server;
  PageCache m_cache;
  std::mutex m_healthMutex;
  int64_t m_nHealthChecked = -1;
  bool m_bHealthWritable = false;
  std::string m_strHealthFailure;
  int m_nPort = 0;
};

}  // namespace kelvrane::site

#endif  // KELVRANE_SITE_SERVER_H_
