#include "base/httpserver/websocket.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <exception>
#include <future>
#include <utility>

#include "base/httpserver/websocket_upgrade.h"
#include "base/sync/mutex.h"

namespace base::httpserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

namespace detail {

Request ToRequest(http::request<http::string_body>& req) {
  Request request;
  request.method = std::string(req.method_string());
  request.target = std::string(req.target());
  for (const auto& f : req) request.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
  request.body = std::move(req.body());
  return request;
}

std::shared_ptr<http::response<http::string_body>> ToBeastResponse(Response response, unsigned version,
                                                                   bool keepAlive) {
  auto res = std::make_shared<http::response<http::string_body>>();
  res->version(version);
  res->result(static_cast<unsigned>(response.status));
  for (const auto& [k, v] : response.headers) res->insert(k, v);
  res->body() = std::move(response.body);
  res->keep_alive(keepAlive);
  res->prepare_payload();
  return res;
}

// One websocket on the strand of the connection it grew from. Blocking
// calls post their work to the strand and wait for its completion; the
// gate (opMu_, shut_) makes sure nothing is posted once the connection has
// shut down, when the server's threads may already be gone.
class WebSocketConnection : public Connection, public std::enable_shared_from_this<WebSocketConnection> {
 public:
  WebSocketConnection(std::shared_ptr<Server::State> server, tcp::socket socket, const WebSocketOptions& options)
      : server_(std::move(server)), options_(options), ws_(std::move(socket)), writeTimer_(ws_.get_executor()) {
    ws_.read_message_max(options_.MaxMessageBytes);
    websocket::stream_base::timeout t;
    t.handshake_timeout = options_.HandshakeTimeout;
    t.idle_timeout = options_.IdleTimeout;
    t.keep_alive_pings = true;
    ws_.set_option(t);
    ws_.text(true);
  }

  bool Idle() const override { return false; }  // never closed to make room
  std::chrono::steady_clock::time_point IdleSince() const override { return {}; }
  void CloseSoon() override {
    asio::post(ws_.get_executor(), [self = shared_from_this()] { self->Shutdown(); });
  }

  template <typename Done>
  void Accept(http::request<http::string_body> req, Done done) {
    auto held = std::make_shared<http::request<http::string_body>>(std::move(req));
    ws_.async_accept(*held, [self = shared_from_this(), held, done = std::move(done)](beast::error_code ec) mutable {
      if (ec) self->Shutdown();
      done(ec);
    });
  }

  base::Status Send(const std::string& text) {
    base::sync::MutexLock one(writeMu_);
    std::promise<base::Status> done;
    auto result = done.get_future();
    if (!Post([self = shared_from_this(), &text, &done] { self->StartWrite(text, done); })) {
      return base::Fail("websocket closed");
    }
    return result.get();
  }

  base::Result<std::string> Read() {
    base::sync::MutexLock one(readMu_);
    std::promise<base::Result<std::string>> done;
    auto result = done.get_future();
    if (!Post([self = shared_from_this(), &done] { self->StartRead(done); })) {
      return base::Fail("websocket closed");
    }
    return result.get();
  }

  void Close() {
    (void)Post([self = shared_from_this()] {
      if (self->closing_ || self->Closed()) return;
      self->closing_ = true;
      // Bounded by the handshake time-out; the socket goes either way.
      self->ws_.async_close(websocket::close_code::normal, [self](beast::error_code) { self->Shutdown(); });
    });
  }

  std::optional<std::uint16_t> PeerCloseCode() const {
    int code = peerClose_.load();
    if (code < 0) return std::nullopt;
    return static_cast<std::uint16_t>(code);
  }

 private:
  template <typename Fn>
  bool Post(Fn fn) {
    base::sync::MutexLock gate(opMu_);
    if (shut_) return false;
    asio::post(ws_.get_executor(), std::move(fn));
    return true;
  }

  // On the strand: ends every pending operation.
  void Shutdown() {
    {
      base::sync::MutexLock gate(opMu_);
      shut_ = true;
    }
    closed_ = true;
    writeTimer_.cancel();
    // The stream's own keep-alive timer would hold the server's threads
    // until it next fires.
    websocket::stream_base::timeout off{websocket::stream_base::none(), websocket::stream_base::none(), false};
    ws_.set_option(off);
    beast::error_code ec;
    auto& socket = beast::get_lowest_layer(ws_);
    socket.shutdown(tcp::socket::shutdown_both, ec);
    socket.close(ec);
  }

  void StartWrite(const std::string& text, std::promise<base::Status>& done) {
    if (Closed()) return done.set_value(base::Fail("websocket closed"));
    writeTimer_.expires_after(options_.WriteTimeout);
    writeTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->Shutdown();  // the peer took too long
    });
    ws_.async_write(asio::buffer(text), [self = shared_from_this(), &done](beast::error_code ec, std::size_t) {
      self->writeTimer_.cancel();
      if (ec) return done.set_value(base::Fail("websocket write: " + ec.message()));
      done.set_value({});
    });
  }

  void StartRead(std::promise<base::Result<std::string>>& done) {
    if (Closed()) return done.set_value(base::Fail("websocket closed"));
    auto buffer = std::make_shared<beast::flat_buffer>();
    ws_.async_read(*buffer, [self = shared_from_this(), buffer, &done](beast::error_code ec, std::size_t) {
      if (ec == websocket::error::closed) {
        auto reason = self->ws_.reason();
        self->peerClose_ = static_cast<int>(reason.code);
        std::string text = "websocket closed by the peer: close " + std::to_string(reason.code);
        if (!reason.reason.empty()) text += " (" + std::string(reason.reason.c_str()) + ")";
        self->Shutdown();
        return done.set_value(base::Fail(text));
      }
      if (ec) {
        self->Shutdown();
        return done.set_value(base::Fail("websocket read: " + ec.message()));
      }
      done.set_value(beast::buffers_to_string(buffer->data()));
    });
  }

  // First, so it goes last: a session held past its server's end still
  // needs the I/O context its socket and timer were made on.
  const std::shared_ptr<Server::State> server_;
  const WebSocketOptions options_;
  websocket::stream<tcp::socket> ws_;
  asio::steady_timer writeTimer_;
  bool closing_ = false;  // on the strand only
  std::atomic<int> peerClose_{-1};
  base::sync::Mutex readMu_;   // one Read at a time
  base::sync::Mutex writeMu_;  // one Send at a time
  base::sync::Mutex opMu_;     // the gate
  bool shut_ GUARDED_BY(opMu_) = false;
};

void UpgradeToWebSocket(const std::shared_ptr<Server::State>& state, tcp::socket socket,
                        http::request<http::string_body> req, const WebSocketRoute& route) {
  auto request = std::make_shared<Request>(ToRequest(req));
  if (route.Admit) {
    std::optional<Response> refusal;
    state->pool.EnterHandler();
    try {
      refusal = route.Admit(*request);
    } catch (const std::exception& e) {
      refusal = Response{500, {{"Content-Type", "text/plain; charset=utf-8"}},
                         std::string("internal server error: ") + e.what() + "\n"};
    }
    state->pool.LeaveHandler();
    if (refusal) {
      auto res = ToBeastResponse(std::move(*refusal), req.version(), false);
      auto held = std::make_shared<tcp::socket>(std::move(socket));
      http::async_write(*held, *res, [held, res](beast::error_code, std::size_t) {
        beast::error_code ec;
        held->shutdown(tcp::socket::shutdown_both, ec);
        held->close(ec);
      });
      return;
    }
  }
  auto connection = std::make_shared<WebSocketConnection>(state, std::move(socket), route.Options);
  {
    base::sync::MutexLock lock(state->mu);
    if (state->stopping) return;  // the socket closes with the connection
    state->connections.push_back(connection);
  }
  const WebSocketRoute* open = &route;
  connection->Accept(std::move(req), [state, connection, request, open](beast::error_code ec) {
    if (ec) return;  // the stream has answered the bad handshake itself
    // Off the strand: Open may block on reads whose completions need it.
    asio::post(state->io, [state, connection, request, open] {
      auto session = std::make_shared<WebSocket>(connection);
      state->pool.EnterHandler();
      try {
        open->Open(*request, std::move(session));
      } catch (...) {  // the session closes as its last hold goes
      }
      state->pool.LeaveHandler();
    });
  });
}

}  // namespace detail

WebSocket::WebSocket(std::shared_ptr<detail::WebSocketConnection> connection) : connection_(std::move(connection)) {}
WebSocket::~WebSocket() { Close(); }
base::Status WebSocket::SendText(const std::string& text) { return connection_->Send(text); }
base::Result<std::string> WebSocket::Read() { return connection_->Read(); }
void WebSocket::Close() { connection_->Close(); }
std::optional<std::uint16_t> WebSocket::PeerCloseCode() const { return connection_->PeerCloseCode(); }

}  // namespace base::httpserver
