// The site's own HTTP request, response and server types. Handlers see only
// these, so the transport underneath can change without touching them.
//
// The server keeps slow and idle clients from costing a thread: connections
// are served asynchronously by a couple of network threads, and only a
// complete request is handed to a pool of handler threads (handlers may wait
// on the database). Every request must arrive whole within a deadline,
// headers are limited in size and number, and responses go out in one write
// with Nagle's delay off, so a kept-open connection never waits for an
// acknowledgement between headers and body.
#ifndef KELVRANE_SITE_HTTP_H_
#define KELVRANE_SITE_HTTP_H_

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace kelvrane::site::http {

// Header names compare without regard to case.
struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using Headers = std::multimap<std::string, std::string, CaseInsensitiveLess>;
using Params = std::multimap<std::string, std::string>;

struct Request {
  std::string method;  // "GET", "POST", "HEAD"
  std::string target;  // as sent: path and query, still encoded
  std::string path;    // the target before "?"
  Headers headers;
  std::string body;
  Params params;            // the query's, and a form body's, decoded
  std::string remote_addr;  // the peer's address

  bool has_param(const std::string& name) const { return params.count(name) > 0; }
  // The first value, or "" when absent.
  std::string get_param_value(const std::string& name) const;
  // The index-th value of a repeated parameter, or "" past the last.
  std::string get_param_value(const std::string& name, size_t index) const;
  size_t get_param_value_count(const std::string& name) const { return params.count(name); }
  bool has_header(const std::string& name) const { return headers.count(name) > 0; }
  std::string get_header_value(const std::string& name) const;
};

struct Response {
  int status = 200;
  Headers headers;
  std::string body;

  void set_content(std::string content, const std::string& content_type);
  // Replaces any earlier value of the header.
  void set_header(const std::string& name, const std::string& value);
  void set_redirect(const std::string& location, int redirect_status = 302);
};

using Handler = std::function<void(const Request&, Response&)>;

// Decodes %XX and "+" (a blank in a form or query); false on a bad escape.
bool DecodeFormComponent(std::string_view text, std::string* out);
// name=value pairs separated by "&", decoded; pairs that do not decode are left out.
Params ParseForm(std::string_view text);

struct ServerLimits {
  int handler_threads = 16;
  int network_threads = 2;
  int request_seconds = 10;  // from a request's first byte to its last
  int idle_seconds = 30;     // a kept-open connection waiting for its next request
  size_t header_bytes = 8 * 1024;
  size_t header_lines = 100;
  size_t body_bytes = 16 * 1024;
  int backlog = 1024;
};

class Server {
 public:
  explicit Server(ServerLimits limits = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  void Get(const std::string& path, Handler handler);  // also answers HEAD
  void Post(const std::string& path, Handler handler);
  // Runs before routing; a response with a status other than 0 is sent
  // without routing (refusals). Response.status starts at 0 here.
  void set_pre_routing_handler(std::function<void(const Request&, Response&)> handler);
  // Fills in an error response (status already set) that has no body.
  void set_error_handler(Handler handler);
  // Turns a handler's exception into a response.
  void set_exception_handler(
      std::function<void(const Request&, Response&, std::exception_ptr)> handler);
  // Sees every response before it is sent (headers every page carries, the log).
  void set_post_routing_handler(Handler handler);
  // Told of requests refused before they could be handled (too large, too
  // slow, malformed): the reason and the peer's address.
  void set_refusal_logger(
      std::function<void(const std::string& reason, const std::string& peer)> logger);

  // Binds exclusively (a second server on the address is refused) and
  // listens; port 0 picks a free port. False with *error naming the reason.
  bool Bind(const std::string& host, int port, std::string* error);
  int port() const;
  // Serves until Stop(); requests being handled are finished first.
  bool Serve();
  void Stop();

  struct Impl;  // the transport's own state, in its source file

 private:
  std::unique_ptr<Impl> m_pImpl;
};

}  // namespace kelvrane::site::http

#endif  // KELVRANE_SITE_HTTP_H_
