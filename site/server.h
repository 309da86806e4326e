// kelvrane-site's HTTP side: the confirmation of a submission, its storing,
// the pages and the JSON API.
#ifndef KELVRANE_SITE_SERVER_H_
#define KELVRANE_SITE_SERVER_H_

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "publish/submission_parser.h"
#include "site/store.h"

namespace kelvrane::site {

struct SiteSettings {
  std::string secret;                       // the key of tokens and sender keys
  int64_t rate_limit = 30;                  // stored submissions per sender per hour; 0 = no limit
  int64_t token_max_age = 3600;             // seconds from confirmation page to POST
  std::vector<std::string> trusted_proxies;  // peers whose X-Forwarded-For is believed
  CheckSettings check;
  int threads = 16;                         // request threads
  std::function<int64_t()> now;             // Unix seconds; the real clock when empty
};

class Site {
 public:
  Site(Store& store, SiteSettings settings);
  // Binds; false when the address cannot be used. Port 0 picks a free one.
  bool Bind(const std::string& host, int port);
  int port() const { return port_; }
  // Serves until Stop(); requests in flight are finished first.
  bool Serve();
  void Stop();
  bool IsRunning() const { return server_.is_running(); }

  // The client's address as the site counts it: the peer, or behind trusted
  // proxies the nearest untrusted address of X-Forwarded-For.
  std::string ClientAddress(const httplib::Request& req) const;

 private:
  void Routes();
  int64_t Now() const;

  Store& store_;
  SiteSettings settings_;
  httplib::Server server_;
  int port_ = 0;
};

}  // namespace kelvrane::site

#endif  // KELVRANE_SITE_SERVER_H_
