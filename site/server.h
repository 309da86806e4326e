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
  int port() const { return port_; }
  // Serves until Stop(); requests in flight are finished first.
  bool Serve();
  void Stop();

  // The client's address as the site counts it: the peer, or behind trusted
  // proxies the nearest untrusted address of X-Forwarded-For.
  std::string ClientAddress(const http::Request& req) const;

 private:
  void Routes();
  void Guards();
  int64_t Now() const;
  // A GET page that depends only on its URL and the stored results, kept
  // until a result is stored, hidden or shown again.
  http::Handler Cached(http::Handler handler);
  void Log(const std::string& line) const;
  bool Writable();

  Store& store_;
  SiteSettings settings_;
  http::Server server_;
  PageCache cache_;
  std::mutex health_mutex_;
  int64_t health_checked_ = -1;
  bool health_writable_ = false;
  std::string health_failure_;
  int port_ = 0;
};

}  // namespace kelvrane::site

#endif  // KELVRANE_SITE_SERVER_H_
