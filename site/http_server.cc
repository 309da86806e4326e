// The HTTP server behind site/http.h, on Boost.Beast and Asio (header-only).
#include <utility>  // Boost 1.74's Asio uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <strings.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "site/http.h"

namespace kelvrane::site::http {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::string Request::get_param_value(const std::string& name) const {
  const auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

std::string Request::get_param_value(const std::string& name, size_t index) const {
  auto [it, end] = params.equal_range(name);
  for (; it != end && index > 0; --index) ++it;
  return it == end ? std::string() : it->second;
}

std::string Request::get_header_value(const std::string& name) const {
  const auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

void Response::set_content(std::string content, const std::string& content_type) {
  body = std::move(content);
  set_header("Content-Type", content_type);
}

void Response::set_header(const std::string& name, const std::string& value) {
  headers.erase(name);
  headers.emplace(name, value);
}

void Response::set_redirect(const std::string& location, int redirect_status) {
  status = redirect_status;
  set_header("Location", location);
}

bool DecodeFormComponent(std::string_view text, std::string* out) {
  out->clear();
  out->reserve(text.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      *out += ' ';
    } else if (text[i] == '%') {
      if (i + 2 >= text.size()) return false;
      const int high = hex(text[i + 1]), low = hex(text[i + 2]);
      if (high < 0 || low < 0) return false;
      *out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      *out += text[i];
    }
  }
  return true;
}

Params ParseForm(std::string_view text) {
  Params params;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view pair = text.substr(start, end - start);
    if (!pair.empty()) {
      const size_t eq = pair.find('=');
      std::string name, value;
      if (DecodeFormComponent(pair.substr(0, eq), &name) &&
          (eq == std::string_view::npos || DecodeFormComponent(pair.substr(eq + 1), &value))) {
        params.emplace(std::move(name), std::move(value));
      }
    }
    start = end + 1;
  }
  return params;
}

namespace {

class Session;

}  // namespace

struct Server::Impl {
  explicit Impl(ServerLimits l)
      : limits(l), workers(static_cast<size_t>(std::max(1, l.handler_threads))) {}

  ServerLimits limits;
  net::io_context ioc;
  net::thread_pool workers;
  tcp::acceptor acceptor{ioc};
  net::steady_timer accept_pause{ioc};
  int port = 0;
  std::atomic<bool> stopping{false};

  std::map<std::string, Handler> get_routes, post_routes;
  std::function<void(const Request&, Response&)> pre_routing;
  Handler error_handler, post_routing;
  std::function<void(const Request&, Response&, std::exception_ptr)> exception_handler;
  std::function<void(const std::string&, const std::string&)> refusal_logger;

  std::mutex sessions_mutex;
  std::set<std::shared_ptr<Session>> sessions;

  void Accept();
  Response Handle(const Request& req);
  void Refused(const std::string& reason, const std::string& peer) {
    if (refusal_logger) refusal_logger(reason, peer);
  }
};

namespace {

// One connection: reads requests one after another, hands each complete
// request to the handler pool and writes its response. All of its own
// steps run on its strand.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Server::Impl& server, tcp::socket socket)
      : server_(server),
        stream_(std::move(socket)),
        buffer_(server.limits.header_bytes + server.limits.body_bytes + 4096) {
    beast::error_code ec;
    const tcp::endpoint peer = stream_.socket().remote_endpoint(ec);
    if (!ec) {
      const net::ip::address a = peer.address();
      peer_ = a.is_v6() && a.to_v6().is_v4_mapped()
                  ? net::ip::make_address_v4(net::ip::v4_mapped, a.to_v6()).to_string()
                  : a.to_string();
    }
  }

  void Start() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->WaitForRequest(); });
  }

  // On Stop(): a connection that is not being answered is closed now; one
  // being answered closes after its response.
  void CloseIfIdle() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      if (self->reading_) self->stream_.socket().close();
    });
  }

 private:
  void WaitForRequest() {
    reading_ = true;
    if (server_.stopping) return Close();
    if (buffer_.size() > 0) return BeginRequest();
    // Waiting for the first byte costs nothing but the socket; the deadline
    // of the request starts with that byte.
    stream_.expires_after(std::chrono::seconds(server_.limits.idle_seconds));
    stream_.async_read_some(buffer_.prepare(4096),
                            [self = shared_from_this()](beast::error_code ec, size_t n) {
                              if (ec) return self->Close();
                              self->buffer_.commit(n);
                              self->BeginRequest();
                            });
  }

  void BeginRequest() {
    stream_.expires_after(std::chrono::seconds(server_.limits.request_seconds));
    parser_.emplace();
    parser_->header_limit(static_cast<uint32_t>(server_.limits.header_bytes));
    parser_->body_limit(server_.limits.body_bytes);
    bhttp::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    if (ec) return Refuse(ec);
    const auto& fields = parser_->get();
    if (static_cast<size_t>(std::distance(fields.begin(), fields.end())) >
        server_.limits.header_lines) {
      return RefuseWith(
          431, "more than " + std::to_string(server_.limits.header_lines) + " header lines");
    }
    if (parser_->is_done()) return OnRequest();
    bhttp::async_read(stream_, buffer_, *parser_,
                      [self = shared_from_this()](beast::error_code body_ec, size_t) {
                        if (body_ec) return self->Refuse(body_ec);
                        self->OnRequest();
                      });
  }

  void OnRequest() {
    reading_ = false;
    stream_.expires_never();
    auto req = std::make_shared<Request>();
    bhttp::request<bhttp::string_body>& in = parser_->get();
    req->method = std::string(in.method_string());
    req->target = std::string(in.target());
    const size_t mark = req->target.find('?');
    req->path = req->target.substr(0, mark);
    if (mark != std::string::npos)
      req->params = ParseForm(std::string_view(req->target).substr(mark + 1));
    for (const auto& field : in)
      req->headers.emplace(std::string(field.name_string()), std::string(field.value()));
    req->body = std::move(in.body());
    if (req->method == "POST" &&
        req->get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
      for (auto& [name, value] : ParseForm(req->body)) req->params.emplace(name, value);
    }
    req->remote_addr = peer_;
    keep_alive_ = in.keep_alive();
    head_only_ = req->method == "HEAD";
    version_ = in.version();
    parser_.reset();
    // The work guard keeps the network loop running while the handler does.
    net::post(server_.workers, [self = shared_from_this(), req,
                                work = net::make_work_guard(stream_.get_executor())] {
      auto res = std::make_shared<Response>(self->server_.Handle(*req));
      net::dispatch(work.get_executor(), [self, res] { self->Write(*res); });
    });
  }

  void Write(const Response& res) {
    auto out = std::make_shared<bhttp::response<bhttp::string_body>>();
    out->version(version_);
    out->result(static_cast<unsigned>(res.status));
    for (const auto& [name, value] : res.headers) out->insert(name, value);
    out->body() = res.body;
    out->keep_alive(keep_alive_ && !server_.stopping);
    out->prepare_payload();
    if (head_only_) {
      out->body().clear();
      head_only_ = false;
    }
    Send(out);
  }

  // The headers and body leave in one gathered write.
  void Send(std::shared_ptr<bhttp::response<bhttp::string_body>> out) {
    stream_.expires_after(std::chrono::seconds(server_.limits.request_seconds));
    bhttp::async_write(stream_, *out,
                       [self = shared_from_this(), out](beast::error_code ec, size_t) {
                         if (ec || !out->keep_alive()) return self->Close();
                         self->WaitForRequest();
                       });
  }

  void Refuse(beast::error_code ec) {
    // The parser takes in the request line and each complete header line
    // as it goes: no target yet means the request line alone was too long.
    if (ec == bhttp::error::header_limit && parser_->get().target().empty()) {
      return RefuseWith(414, "request line over the header limit");
    }
    if (ec == bhttp::error::header_limit)
      return RefuseWith(431,
                        "headers over " + std::to_string(server_.limits.header_bytes) + " bytes");
    if (ec == bhttp::error::body_limit)
      return RefuseWith(413, "body over " + std::to_string(server_.limits.body_bytes) + " bytes");
    if (ec == beast::error::timeout) {
      server_.Refused(
          "request not complete within " + std::to_string(server_.limits.request_seconds) + " s",
          peer_);
      return Close();
    }
    if (ec == bhttp::error::end_of_stream || ec == net::error::eof ||
        ec == net::error::connection_reset || ec == net::error::operation_aborted ||
        ec == net::error::bad_descriptor) {
      return Close();
    }
    RefuseWith(400, "malformed request (" + ec.message() + ")");
  }

  void RefuseWith(int status, const std::string& reason) {
    reading_ = false;
    server_.Refused(reason, peer_);
    Request req;
    Response res;
    res.status = status;
    if (server_.error_handler) server_.error_handler(req, res);
    if (server_.post_routing) server_.post_routing(req, res);
    auto out = std::make_shared<bhttp::response<bhttp::string_body>>();
    out->version(11);
    out->result(static_cast<unsigned>(status));
    for (const auto& [name, value] : res.headers) out->insert(name, value);
    out->body() = res.body;
    out->keep_alive(false);
    out->prepare_payload();
    Send(out);
  }

  void Close() {
    reading_ = false;
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
    std::lock_guard lock(server_.sessions_mutex);
    server_.sessions.erase(shared_from_this());
  }

  Server::Impl& server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::string peer_;
  bool reading_ = false, keep_alive_ = false, head_only_ = false;
  unsigned version_ = 11;
};

}  // namespace

void Server::Impl::Accept() {
  acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
    if (!acceptor.is_open()) return;
    if (ec) {
      // Out of descriptors and the like: try again shortly rather than spin.
      accept_pause.expires_after(std::chrono::milliseconds(50));
      accept_pause.async_wait([this](beast::error_code) {
        if (acceptor.is_open()) Accept();
      });
      return;
    }
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    auto session = std::make_shared<Session>(*this, std::move(socket));
    {
      std::lock_guard lock(sessions_mutex);
      sessions.insert(session);
    }
    session->Start();
    Accept();
  });
}

Response Server::Impl::Handle(const Request& req) {
  Response res;
  res.status = 0;
  if (pre_routing) pre_routing(req, res);
  if (res.status == 0) {
    res.status = 200;
    const bool get = req.method == "GET" || req.method == "HEAD";
    const auto& routes = get ? get_routes : post_routes;
    const auto route = routes.find(req.path);
    if (route == routes.end()) {
      const auto& other = get ? post_routes : get_routes;
      res.status = (get || req.method == "POST") && other.count(req.path) ? 405 : 404;
      if (!get && req.method != "POST") res.status = 405;
    } else {
      try {
        route->second(req, res);
      } catch (...) {
        res = Response();
        res.status = 500;
        if (exception_handler) exception_handler(req, res, std::current_exception());
      }
    }
  }
  if (res.status >= 400 && res.body.empty() && error_handler) error_handler(req, res);
  if (post_routing) post_routing(req, res);
  return res;
}

Server::Server(ServerLimits limits) : impl_(std::make_unique<Impl>(limits)) {}

Server::~Server() {
  Stop();
  impl_->workers.join();
}

void Server::Get(const std::string& path, Handler handler) {
  impl_->get_routes[path] = std::move(handler);
}
void Server::Post(const std::string& path, Handler handler) {
  impl_->post_routes[path] = std::move(handler);
}
void Server::set_pre_routing_handler(std::function<void(const Request&, Response&)> handler) {
  impl_->pre_routing = std::move(handler);
}
void Server::set_error_handler(Handler handler) { impl_->error_handler = std::move(handler); }
void Server::set_exception_handler(
    std::function<void(const Request&, Response&, std::exception_ptr)> handler) {
  impl_->exception_handler = std::move(handler);
}
void Server::set_post_routing_handler(Handler handler) { impl_->post_routing = std::move(handler); }
void Server::set_refusal_logger(
    std::function<void(const std::string&, const std::string&)> logger) {
  impl_->refusal_logger = std::move(logger);
}

bool Server::Bind(const std::string& host, int port, std::string* error) {
  beast::error_code ec;
  tcp::resolver resolver(impl_->ioc);
  const auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::passive, ec);
  if (ec || found.empty()) {
    *error = "cannot resolve " + host + (ec ? ": " + ec.message() : std::string());
    return false;
  }
  const tcp::endpoint endpoint = found.begin()->endpoint();
  tcp::acceptor& a = impl_->acceptor;
  a.open(endpoint.protocol(), ec);
  // SO_REUSEADDR only lets a restarted site take its port back from
  // connections in TIME_WAIT; on Linux it never lets two listeners share an
  // address (SO_REUSEPORT would, and is not set).
  if (!ec) a.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(endpoint, ec);
  if (!ec) a.listen(impl_->limits.backlog, ec);
  if (ec) {
    *error = ec.message();
    beast::error_code ignored;
    a.close(ignored);
    return false;
  }
  impl_->port = a.local_endpoint().port();
  return true;
}

int Server::port() const { return impl_->port; }

bool Server::Serve() {
  if (!impl_->acceptor.is_open()) return false;
  // A Stop() before this point is still honoured: its closing is queued.
  if (!impl_->stopping) impl_->Accept();
  std::vector<std::thread> network;
  for (int i = 1; i < std::max(1, impl_->limits.network_threads); ++i) {
    network.emplace_back([this] { impl_->ioc.run(); });
  }
  impl_->ioc.run();
  for (std::thread& t : network) t.join();
  impl_->workers.join();
  return true;
}

void Server::Stop() {
  if (impl_->stopping.exchange(true)) return;
  net::post(impl_->ioc, [impl = impl_.get()] {
    beast::error_code ignored;
    impl->acceptor.close(ignored);
    impl->accept_pause.cancel();
    std::vector<std::shared_ptr<Session>> open;
    {
      std::lock_guard lock(impl->sessions_mutex);
      open.assign(impl->sessions.begin(), impl->sessions.end());
    }
    for (const auto& s : open) s->CloseIfIdle();
  });
}

}  // namespace kelvrane::site::http
