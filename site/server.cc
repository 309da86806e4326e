/*
 * Sets up the site's HTTP server: the constructor installs the hooks that run around requests,
 * then the routes, so both are in place before Bind and Serve. A POST first passes the origin
 * check, a page method answers, directly or through the page cache, and the last hook adds headers
 * and writes the log line. A failure reason reaches that line through request_failure, a
 * thread-local string, which counts on one thread handling a request from start to end.
 */
#include "site/server.h"

#include <algorithm>
#include <chrono>

#include "site/error_page.h"
#include "site/secret.h"

namespace kelvrane::site {
namespace {

http::ServerLimits Limits(const SiteSettings& settings) {
  http::ServerLimits limits = settings.limits;
  limits.handler_threads = std::max(1, settings.threads);
  return limits;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The host (and port) of an absolute URL, lower-cased: what an Origin or a
// Referer names, to compare with the Host the request was sent to.
std::string HostOfUrl(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const size_t start = scheme + 3;
  return Lower(url.substr(start, url.find_first_of("/?#", start) - start));
}

// The request's target as one printable line for the log.
std::string LogText(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Bytes outside printable ASCII become %XX, so a newline turns into %0A and cannot begin a
  // second log line. The cut counts input bytes; the output can reach 900 characters plus the
  // dots.
  for (char ch : text.substr(0, 300)) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 32 && c < 127) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (text.size() > 300) out += "...";
  return out;
}

// Why the request in hand on this thread failed, for its log line.
thread_local std::string request_failure;

}  // namespace

// m_server is built from m_settings, not from the moved-from parameter, so m_settings must be
// declared before it in the class.
Site::Site(Store& store, SiteSettings settings)
    : m_store(store), m_settings(std::move(settings)), m_server(Limits(m_settings)) {
  Guards();
  Routes();
}

bool Site::Bind(const std::string& host, int port, std::string* error) {
  std::string reason;
  if (!m_server.Bind(host, port, &reason)) {
    if (error) *error = reason;
    return false;
  }
  // Taken from the server, not from the argument, once binding has succeeded.
  m_nPort = m_server.port();
  return true;
}

bool Site::Serve() { return m_server.Serve(); }

void Site::Stop() { m_server.Stop(); }

void Site::Log(const std::string& line) const {
  if (m_settings.log) m_settings.log(line);
}

int64_t Site::Now() const {
  if (m_settings.now) return m_settings.now();
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string Site::ClientAddress(const http::Request& req) const {
  auto trusted = [&](const std::string& a) {
    return std::find(m_settings.trusted_proxies.begin(), m_settings.trusted_proxies.end(), a) !=
           m_settings.trusted_proxies.end();
  };
  // The header counts only when the connection comes from a listed proxy; another peer could write
  // anything into it.
  if (!trusted(req.remote_addr) || !req.has_header("X-Forwarded-For")) return req.remote_addr;
  // Each proxy appends the address it saw: walk back over our own proxies;
  // the first address they did not add themselves is the client's.
  std::vector<std::string> hops;
  const std::string header = req.get_header_value("X-Forwarded-For");
  size_t start = 0;
  // `<=` lets the loop end normally on an empty last piece, as after a trailing comma; blank
  // pieces are trimmed to nothing and dropped.
  while (start <= header.size()) {
    size_t end = header.find(',', start);
    if (end == std::string::npos) end = header.size();
    std::string hop = header.substr(start, end - start);
    hop.erase(0, hop.find_first_not_of(" \t"));
    hop.erase(hop.find_last_not_of(" \t") + 1);
    if (!hop.empty()) hops.push_back(hop);
    start = end + 1;
  }
  // With P1 and P2 listed and P1 connecting, "A, B, P2" gives B; A may be the client's own
  // invention. When every hop is listed, the leftmost is used.
  for (auto it = hops.rbegin(); it != hops.rend(); ++it) {
    if (!trusted(*it)) return *it;
  }
  return hops.empty() ? req.remote_addr : hops.front();
}

bool Site::Writable() {
  // Written at most once a second, however often the check is asked for.
  std::lock_guard lock(m_healthMutex);
  const int64_t now = Now();
  if (now != m_nHealthChecked) {
    // Noted before the attempt, so a failing store is not tried again within the same second.
    m_nHealthChecked = now;
    try {
      m_store.CheckWritable(now);
      m_bHealthWritable = true;
      m_strHealthFailure.clear();
    } catch (const std::exception& e) {
      m_bHealthWritable = false;
      m_strHealthFailure = e.what();
    }
  }
  // Set on every call, not just after a fresh check: a remembered failure must still reach this
  // thread's log line.
  if (!m_bHealthWritable) request_failure = "the database cannot be written: " + m_strHealthFailure;
  return m_bHealthWritable;
}

http::Handler Site::Cached(http::Handler handler) {
  return [this, handler = std::move(handler)](const http::Request& req, http::Response& res) {
    // Read before the handler runs: if the store changes while the page is being made, the page is
    // filed under the older generation instead of passing for current.
    const int64_t generation = m_store.Generation();
    if (std::optional<CachedPage> page = m_cache.Find(req.target, generation)) {
      res.set_content(std::move(page->body), page->content_type);
      return;
    }
    handler(req, res);
    // Errors are not kept. A hit brings back only the body and Content-Type, so a kept page must
    // not rely on other headers, nor on anything in the request but its target.
    if (res.status != 200) return;
    const auto type = res.headers.find("Content-Type");
    m_cache.Keep(req.target, generation,
                 {type == res.headers.end() ? std::string() : type->second, res.body});
  };
}

void Site::Guards() {
  // A form posted from another site's page is refused whatever it carries:
  // browsers name the page's site in Origin, or failing that in Referer.
  // Programs that send neither are left to the token.
  m_server.set_pre_routing_handler([](const http::Request& req, http::Response& res) {
    if (req.method != "POST") return;
    const std::string host = Lower(req.get_header_value("Host"));
    std::string from;
    if (req.has_header("Origin")) {
      from = HostOfUrl(req.get_header_value("Origin"));  // "null" names no host
    } else if (req.has_header("Referer")) {
      from = HostOfUrl(req.get_header_value("Referer"));
    } else {
      return;
    }
    // Ports count: "site:8080" does not match "site". The test on `host` keeps an empty `from`
    // from matching a missing Host.
    if (!host.empty() && from == host) return;
    request_failure = "posted from another site (" + LogText(from.empty() ? "null" : from) + ")";
    ErrorPage(res, 403, "他のサイトのページからの送信は受け付けません。");
  });
  m_server.set_exception_handler([](const http::Request&, http::Response& res,
                                    std::exception_ptr failure) {
    try {
      // Rethrown so that the catch clauses can sort it by type; they are tried in order, the
      // specific one first. The visitor gets a fixed text, while the exception's own words go to
      // the log.
      std::rethrow_exception(std::move(failure));
    } catch (const SqlUnavailable& e) {
      request_failure = std::string("database unavailable: ") + e.what();
      res.set_header("Retry-After", "30");
      ErrorPage(res, 503, "データベースに接続できません。しばらくしてからもう一度お試しください。");
    } catch (const std::exception& e) {
      request_failure = e.what();
      ErrorPage(res, 500, "サーバーで問題が起きました。しばらくしてからもう一度お試しください。");
    } catch (...) {
      request_failure = "unknown exception";
      ErrorPage(res, 500, "サーバーで問題が起きました。しばらくしてからもう一度お試しください。");
    }
  });
  m_server.set_error_handler([](const http::Request&, http::Response& res) {
    const char* message = res.status == 404   ? "ページが見つかりません。"
                          : res.status == 405 ? "この URL はその方法では使えません。"
                          : res.status == 413 ? "送られたデータが大きすぎます。"
                          : res.status == 414 ? "URL が長すぎます。"
                          : res.status == 431 ? "リクエストのヘッダーが大きすぎます。"
                                              : "リクエストを処理できませんでした。";
    ErrorPage(res, res.status, message);
  });
  // Every answer: no framing by other sites, no script but the site's own
  // files, no guessing of types, and no full URL (with a submission's
  // query) handed to other sites.
  m_server.set_post_routing_handler([this](const http::Request& req, http::Response& res) {
    res.set_header(
        "Content-Security-Policy",
        "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' "
        "data:; "
        "object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    // Requests within the site still carry a Referer, which the POST check falls back on.
    res.set_header("Referrer-Policy", "same-origin");
    res.set_header("X-Frame-Options", "DENY");
    if (m_settings.log) {
      std::string line =
          req.method + " " + LogText(req.target) + " " + std::to_string(res.status) +
          " sender=" + SenderKey(m_settings.secret, ClientAddress(req)).substr(0, 12);
      if (!request_failure.empty()) line += " failure: " + LogText(request_failure);
      Log(line);
    }
    // Cleared even without a log, since the thread may go on to another request and would report
    // this failure for it.
    request_failure.clear();
  });
  // No request is passed here to read headers from, so the hash is of the connecting peer, even
  // when that is a proxy.
  m_server.set_refusal_logger([this](const std::string& reason, const std::string& peer) {
    if (m_settings.log) {
      Log("refused sender=" + SenderKey(m_settings.secret, peer).substr(0, 12) +
          " failure: " + reason);
    }
  });
}

void Site::Routes() {
  enum Method { kGet, kPost };
  enum Keeping { kFresh, kKept };  // kKept: answered from the page cache (see Cached)
  struct Route {
    Method method;
    const char* path;
    void (Site::*page)(const http::Request&, http::Response&);
    Keeping keeping;
  };
  static constexpr Route kRoutes[] = {
      {kGet, "/healthz", &Site::HealthPage, kFresh},
      {kGet, "/kelvrane/", &Site::TopPage, kFresh},
      {kGet, "/kelvrane/fftsend2.cgi", &Site::ConfirmationPage, kFresh},
      {kPost, "/kelvrane/fftsend2.cgi", &Site::StoreConfirmed, kFresh},
      {kGet, "/kelvrane/fftentry2.cgi", &Site::ListPage, kKept},
      {kGet, "/kelvrane/ranking", &Site::RankingPage, kKept},
      {kGet, "/kelvrane/cpu", &Site::CpuPage, kKept},
      {kGet, "/kelvrane/compare", &Site::ComparePage, kKept},
      {kGet, "/kelvrane/result", &Site::ResultPage, kKept},
      {kGet, "/kelvrane/api/results", &Site::ResultsApi, kKept},
      {kGet, "/kelvrane/api/cpus", &Site::CpusApi, kKept},
  };
  for (const Route& route : kRoutes) {
    // `page` is copied because the handler outlives this loop; capturing `this` means the handlers
    // must not run after the Site is gone.
    http::Handler handler = [this, page = route.page](const http::Request& req,
                                                      http::Response& res) {
      (this->*page)(req, res);
    };
    // Wrapped before registering, so a cache hit answers without calling the page method.
    if (route.keeping == kKept) handler = Cached(std::move(handler));
    if (route.method == kGet) {
      m_server.Get(route.path, std::move(handler));
    } else {
      m_server.Post(route.path, std::move(handler));
    }
  }
}

}  // namespace kelvrane::site
