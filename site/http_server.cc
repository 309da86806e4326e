// The HTTP server behind site/http.h, on Boost.Beast and Asio (header-only).
#include <utility>  // Boost 1.74's Asio uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "publish/submission_parser.h"
#include "site/http.h"

namespace kelvrane::site::http {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;

// Names that differ only in ASCII case, such as "ETag" and "etag", are neither less than the
// other, so a container ordered by this treats them as one key.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

// A missing parameter and one sent with an empty value both come back as "".
std::string Request::get_param_value(const std::string& name) const {
  const auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

// Steps through the values sent under one name, counting from 0: for a=1&a=2, index 1 gives "2"
// and index 2 gives "".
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

// The old entries go first because emplace does not overwrite; exactly one value is left under the
// name.
void Response::set_header(const std::string& name, const std::string& value) {
  headers.erase(name);
  headers.emplace(name, value);
}

void Response::set_redirect(const std::string& location, int redirect_status) {
  status = redirect_status;
  set_header("Location", location);
}

bool DecodeFormComponent(std::string_view text, std::string* out) {
  // A "+" written as such is a blank; one sent as "%2B" is decoded after.
  std::string blanks(text);
  std::replace(blanks.begin(), blanks.end(), '+', ' ');
  return PercentDecode(blanks, out);
}

// Pairs are decoded one by one, and one with a bad escape is dropped without losing the others.
// Empty pairs, as in "a=1&&b=2", are skipped.
Params ParseForm(std::string_view text) {
  Params params;
  size_t start = 0;
  // start may equal the size, after a trailing '&' or for empty text: the pair is then empty,
  // start moves past the end and the loop stops.
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view pair = text.substr(start, end - start);
    if (!pair.empty()) {
      // Only the first '=' splits, so "a=b=c" gives a the value "b=c". Without one, substr(0,
      // npos) takes the whole pair as the name and the value stays empty.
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

// Declared early because Impl keeps a set of pointers to sessions, while Session in turn needs the
// full Impl.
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

  // Guards sessions, which the accept loop, Stop() and closing sessions on different strands all
  // use.
  std::mutex sessions_mutex;
  std::set<std::shared_ptr<Session>> sessions;

  void Accept();
  Response Handle(const Request& req);
  // Called by sessions on network threads, so with several of them the logger can be entered by
  // more than one at once.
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
      : m_server(server),
        m_stream(std::move(socket)),
        m_buffer(server.limits.header_bytes + server.limits.body_bytes + 4096) {
    beast::error_code ec;
    const tcp::endpoint peer = m_stream.socket().remote_endpoint(ec);
    if (!ec) {
      const net::ip::address a = peer.address();
      m_strPeer = a.is_v6() && a.to_v6().is_v4_mapped()
                      ? net::ip::make_address_v4(net::ip::v4_mapped, a.to_v6()).to_string()
                      : a.to_string();
    }
  }

  void Start() {
    net::dispatch(m_stream.get_executor(), [self = shared_from_this()] { self->WaitForRequest(); });
  }

  // On Stop(): a connection that is not being answered is closed now; one
  // being answered closes after its response.
  void CloseIfIdle() {
    net::dispatch(m_stream.get_executor(), [self = shared_from_this()] {
      if (self->m_bReading) self->m_stream.socket().close();
    });
  }

 private:
  void WaitForRequest() {
    m_bReading = true;
    if (m_server.stopping) return Close();
    if (m_buffer.size() > 0) return BeginRequest();
    // Waiting for the first byte costs nothing but the socket; the deadline
    // of the request starts with that byte.
    m_stream.expires_after(std::chrono::seconds(m_server.limits.idle_seconds));
    m_stream.async_read_some(m_buffer.prepare(4096),
                             [self = shared_from_this()](beast::error_code ec, size_t n) {
                               if (ec) return self->Close();
                               self->m_buffer.commit(n);
                               self->BeginRequest();
                             });
  }

  void BeginRequest() {
    m_stream.expires_after(std::chrono::seconds(m_server.limits.request_seconds));
    m_parser.emplace();
    m_parser->header_limit(static_cast<uint32_t>(m_server.limits.header_bytes));
    m_parser->body_limit(m_server.limits.body_bytes);
    bhttp::async_read_header(
        m_stream, m_buffer, *m_parser,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    if (ec) return Refuse(ec);
    const auto& fields = m_parser->get();
    if (static_cast<size_t>(std::distance(fields.begin(), fields.end())) >
        m_server.limits.header_lines) {
      return RefuseWith(
          431, "more than " + std::to_string(m_server.limits.header_lines) + " header lines");
    }
    if (m_parser->is_done()) return OnRequest();
    bhttp::async_read(m_stream, m_buffer, *m_parser,
                      [self = shared_from_this()](beast::error_code body_ec, size_t) {
                        if (body_ec) return self->Refuse(body_ec);
                        self->OnRequest();
                      });
  }

  void OnRequest() {
    m_bReading = false;
    m_stream.expires_never();
    auto req = std::make_shared<Request>();
    bhttp::request<bhttp::string_body>& in = m_parser->get();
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
    req->remote_addr = m_strPeer;
    m_bKeepAlive = in.keep_alive();
    m_bHeadOnly = req->method == "HEAD";
    m_nVersion = in.version();
    m_parser.reset();
    // The work guard keeps the network loop running while the handler does.
    net::post(m_server.workers, [self = shared_from_this(), req,
                                 work = net::make_work_guard(m_stream.get_executor())] {
      auto res = std::make_shared<Response>(self->m_server.Handle(*req));
      net::dispatch(work.get_executor(), [self, res] { self->Write(*res); });
    });
  }

  void Write(const Response& res) {
    auto out = std::make_shared<bhttp::response<bhttp::string_body>>();
    out->version(m_nVersion);
    out->result(static_cast<unsigned>(res.status));
    for (const auto& [name, value] : res.headers) out->insert(name, value);
    out->body() = res.body;
    out->keep_alive(m_bKeepAlive && !m_server.stopping);
    out->prepare_payload();
    if (m_bHeadOnly) {
      out->body().clear();
      m_bHeadOnly = false;
    }
    Send(out);
  }

  // The headers and body leave in one gathered write.
  void Send(const std::shared_ptr<bhttp::response<bhttp::string_body>>& out) {
    m_stream.expires_after(std::chrono::seconds(m_server.limits.request_seconds));
    bhttp::async_write(m_stream, *out,
                       [self = shared_from_this(), out](beast::error_code ec, size_t) {
                         if (ec || !out->keep_alive()) return self->Close();
                         self->WaitForRequest();
                       });
  }

  void Refuse(beast::error_code ec) {
    // The parser takes in the request line and each complete header line
    // as it goes: no target yet means the request line alone was too long.
    if (ec == bhttp::error::header_limit && m_parser->get().target().empty()) {
      return RefuseWith(414, "request line over the header limit");
    }
    if (ec == bhttp::error::header_limit)
      return RefuseWith(431,
                        "headers over " + std::to_string(m_server.limits.header_bytes) + " bytes");
    if (ec == bhttp::error::body_limit)
      return RefuseWith(413, "body over " + std::to_string(m_server.limits.body_bytes) + " bytes");
    if (ec == beast::error::timeout) {
      m_server.Refused(
          "request not complete within " + std::to_string(m_server.limits.request_seconds) + " s",
          m_strPeer);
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
    m_bReading = false;
    m_server.Refused(reason, m_strPeer);
    Request req;
    Response res;
    res.status = status;
    if (m_server.error_handler) m_server.error_handler(req, res);
    if (m_server.post_routing) m_server.post_routing(req, res);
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
    m_bReading = false;
    beast::error_code ignored;
    m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    m_stream.socket().close(ignored);
    std::lock_guard lock(m_server.sessions_mutex);
    m_server.sessions.erase(shared_from_this());
  }

  Server::Impl& m_server;
  beast::tcp_stream m_stream;
  beast::flat_buffer m_buffer;
  std::optional<bhttp::request_parser<bhttp::string_body>> m_parser;
  std::string m_strPeer;
  bool m_bReading = false, m_bKeepAlive = false, m_bHeadOnly = false;
  unsigned m_nVersion = 11;
};

}  // namespace

// Keeps one accept outstanding and starts the next from its callback. Each socket gets its own
// strand, so sessions run in parallel while the steps of one never overlap.
void Server::Impl::Accept() {
  acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
    if (!acceptor.is_open()) return;
    if (ec) {
      // Out of descriptors and the like: try again shortly rather than spin.
      accept_pause.expires_after(std::chrono::milliseconds(50));
      accept_pause.async_wait([this](beast::error_code) {
        // Cancelling the timer also runs this callback, so the acceptor, closed by then, decides.
        if (acceptor.is_open()) Accept();
      });
      return;
    }
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    auto session = std::make_shared<Session>(*this, std::move(socket));
    {
      std::lock_guard lock(sessions_mutex);
      // Inserted before Start(), so that Close() finds the entry to erase and Stop() can see the
      // session.
      sessions.insert(session);
    }
    session->Start();
    Accept();
  });
}

// Runs on a pool thread, several at once, so the handlers must bear parallel calls.
Response Server::Impl::Handle(const Request& req) {
  Response res;
  // 0 means not answered yet: when pre_routing sets a status, the routes are skipped, but the
  // error and post-routing steps below still run.
  res.status = 0;
  if (pre_routing) pre_routing(req, res);
  if (res.status == 0) {
    res.status = 200;
    // HEAD uses the GET routes; Write() removes the body later.
    const bool get = req.method == "GET" || req.method == "HEAD";
    const auto& routes = get ? get_routes : post_routes;
    const auto route = routes.find(req.path);
    if (route == routes.end()) {
      const auto& other = get ? post_routes : get_routes;
      // A POST to a path known only to GET gives 405, and a GET of a path in neither table gives
      // 404.
      res.status = (get || req.method == "POST") && other.count(req.path) ? 405 : 404;
      if (!get && req.method != "POST") res.status = 405;
    } else {
      try {
        route->second(req, res);
      } catch (...) {
        // Throws away whatever the handler had filled in before it failed, headers included.
        res = Response();
        res.status = 500;
        if (exception_handler) exception_handler(req, res, std::current_exception());
      }
    }
  }
  // A route that wrote its own error body keeps it.
  if (res.status >= 400 && res.body.empty() && error_handler) error_handler(req, res);
  if (post_routing) post_routing(req, res);
  return res;
}

Server::Server(ServerLimits limits) : m_pImpl(std::make_unique<Impl>(limits)) {}

Server::~Server() {
  Stop();
  m_pImpl->workers.join();
}

void Server::Get(const std::string& path, Handler handler) {
  m_pImpl->get_routes[path] = std::move(handler);
}
void Server::Post(const std::string& path, Handler handler) {
  m_pImpl->post_routes[path] = std::move(handler);
}
void Server::set_pre_routing_handler(std::function<void(const Request&, Response&)> handler) {
  m_pImpl->pre_routing = std::move(handler);
}
void Server::set_error_handler(Handler handler) { m_pImpl->error_handler = std::move(handler); }
void Server::set_exception_handler(
    std::function<void(const Request&, Response&, std::exception_ptr)> handler) {
  m_pImpl->exception_handler = std::move(handler);
}
void Server::set_post_routing_handler(Handler handler) {
  m_pImpl->post_routing = std::move(handler);
}
void Server::set_refusal_logger(
    std::function<void(const std::string&, const std::string&)> logger) {
  m_pImpl->refusal_logger = std::move(logger);
}

bool Server::Bind(const std::string& host, int port, std::string* error) {
  beast::error_code ec;
  tcp::resolver resolver(m_pImpl->ioc);
  const auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::passive, ec);
  if (ec || found.empty()) {
    *error = "cannot resolve " + host + (ec ? ": " + ec.message() : std::string());
    return false;
  }
  const tcp::endpoint endpoint = found.begin()->endpoint();
  tcp::acceptor& a = m_pImpl->acceptor;
  a.open(endpoint.protocol(), ec);
  // SO_REUSEADDR only lets a restarted site take its port back from
  // connections in TIME_WAIT; on Linux it never lets two listeners share an
  // address (SO_REUSEPORT would, and is not set).
  if (!ec) a.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(endpoint, ec);
  if (!ec) a.listen(m_pImpl->limits.backlog, ec);
  if (ec) {
    *error = ec.message();
    beast::error_code ignored;
    a.close(ignored);
    return false;
  }
  m_pImpl->port = a.local_endpoint().port();
  return true;
}

int Server::port() const { return m_pImpl->port; }

bool Server::Serve() {
  if (!m_pImpl->acceptor.is_open()) return false;
  // A Stop() before this point is still honoured: its closing is queued.
  if (!m_pImpl->stopping) m_pImpl->Accept();
  std::vector<std::thread> network;
  for (int i = 1; i < std::max(1, m_pImpl->limits.network_threads); ++i) {
    network.emplace_back([this] { m_pImpl->ioc.run(); });
  }
  m_pImpl->ioc.run();
  for (std::thread& t : network) t.join();
  m_pImpl->workers.join();
  return true;
}

void Server::Stop() {
  if (m_pImpl->stopping.exchange(true)) return;
  net::post(m_pImpl->ioc, [impl = m_pImpl.get()] {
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
