#include "base/httpserver/server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <exception>
#include <system_error>

namespace base::httpserver {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

// One open listening socket and the thread accepting on it. Synchronous
// socket calls need an io_context for their executor but never run it.
struct Server::Listener {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::thread thread;
  std::atomic<bool> closing{false};
};

Server::Server(ServerOptions options) : options_(std::move(options)) {}

Server::~Server() { Stop(); }

void Server::Handle(const std::string& method, const std::string& path, Handler handler) {
  routes_[{method, path}] = std::move(handler);
}

void Server::SetFallback(Handler handler) { fallback_ = std::move(handler); }

base::Result<std::uint16_t> Server::Listen(std::uint16_t port) {
  std::lock_guard lock(mu_);
  if (listener_) return base::Fail("already listening on port " + std::to_string(port_));
  auto listener = std::make_unique<Listener>();
  boost::system::error_code ec;
  // Loopback only, whatever the caller wants: nothing served here is meant
  // for other hosts.
  tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  listener->acceptor.open(endpoint.protocol(), ec);
  if (!ec) listener->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) listener->acceptor.bind(endpoint, ec);
  if (!ec) listener->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  std::uint16_t bound = 0;
  if (!ec) bound = listener->acceptor.local_endpoint(ec).port();
  if (ec) return base::Fail("listen tcp 127.0.0.1:" + std::to_string(port) + ": " + ec.message());
  port_ = bound;
  Listener* raw = listener.get();
  listener->thread = std::thread([this, raw] { AcceptLoop(raw); });
  listener_ = std::move(listener);
  return bound;
}

base::Status Server::CloseListener() {
  std::unique_ptr<Listener> listener;
  {
    std::lock_guard lock(mu_);
    listener = std::move(listener_);
    port_ = 0;
  }
  if (!listener) return {};
  listener->closing = true;
  // Shutting a listening socket down wakes a blocked accept() on Linux.
  ::shutdown(listener->acceptor.native_handle(), SHUT_RDWR);
  listener->thread.join();
  boost::system::error_code ec;
  listener->acceptor.close(ec);
  if (ec) return base::Fail("close listener: " + ec.message());
  return {};
}

void Server::Stop() {
  (void)CloseListener();
  std::list<Connection> open;
  {
    std::lock_guard lock(mu_);
    for (auto& c : connections_) {
      if (c.fd >= 0) ::shutdown(c.fd, SHUT_RDWR);
    }
    open.splice(open.end(), connections_);
  }
  // The nodes stay valid after the splice, so finishing threads can still
  // mark themselves done under mu_.
  for (auto& c : open) {
    if (c.thread.joinable()) c.thread.join();
  }
}

bool Server::IsListening() const {
  std::lock_guard lock(mu_);
  return listener_ != nullptr;
}

std::uint16_t Server::Port() const {
  std::lock_guard lock(mu_);
  return port_;
}

std::size_t Server::OpenConnections() const {
  std::lock_guard lock(mu_);
  std::size_t n = 0;
  for (const auto& c : connections_) n += c.done ? 0 : 1;
  return n;
}

void Server::ReapFinished() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (it->done) {
      it->thread.join();  // the thread has only its return left
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

void Server::AcceptLoop(Listener* listener) {
  for (;;) {
    boost::system::error_code ec;
    tcp::socket socket(listener->io);
    listener->acceptor.accept(socket, ec);
    if (ec) {
      // Closed by CloseListener/Stop, or a fatal listener error: either way
      // this listener is finished. Transient exhaustion is retried.
      if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
          ec == asio::error::connection_aborted) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      if (!listener->closing && options_.OnListenerError) options_.OnListenerError(ec.message());
      return;
    }
    int fd = socket.release(ec);
    if (ec) continue;
    std::lock_guard lock(mu_);
    ReapFinished();
    Connection& conn = connections_.emplace_back();
    conn.fd = fd;
    try {
      conn.thread = std::thread([this, fd, c = &conn] { ServeConnection(fd, c); });
    } catch (const std::system_error&) {  // out of threads: refuse this one
      ::close(fd);
      connections_.pop_back();
    }
  }
}

namespace {

Response TextResponse(int status, std::string text) {
  Response r;
  r.status = status;
  r.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  r.body = std::move(text);
  return r;
}

void RefuseTooLarge(tcp::socket& socket, unsigned version) {
  http::response<http::string_body> res{http::status::payload_too_large, version};
  res.body() = "request body too large\n";
  res.keep_alive(false);
  res.prepare_payload();
  boost::system::error_code ec;
  http::write(socket, res, ec);
}

}  // namespace

Response Server::Dispatch(const Request& request) {
  std::string path(request.Path());
  auto it = routes_.find({request.method, path});
  if (it == routes_.end()) it = routes_.find({kAnyMethod, path});
  if (it != routes_.end()) return it->second(request);
  if (fallback_) return fallback_(request);
  return TextResponse(404, "404 page not found\n");
}

void Server::ServeConnection(int fd, Connection* conn) {
  {
    asio::io_context io;
    tcp::socket socket(io);
    boost::system::error_code ec;
    socket.assign(tcp::v4(), fd, ec);
    // Answers are small and written whole: do not wait to coalesce them.
    if (!ec) socket.set_option(tcp::no_delay(true), ec);
    boost::beast::flat_buffer buffer;
    while (!ec) {
      http::request_parser<http::string_body> parser;
      parser.header_limit(static_cast<std::uint32_t>(options_.MaxHeaderBytes));
      parser.body_limit(options_.MaxBodyBytes);
      http::read_header(socket, buffer, parser, ec);
      if (ec == http::error::body_limit) {  // a Content-Length over the bound
        RefuseTooLarge(socket, parser.get().version());
        break;
      }
      if (ec) break;
      // A websocket upgrade would be taken over here: the parsed header and
      // this socket are all an upgrade handler needs.
      const auto& head = parser.get();
      if (boost::beast::iequals(head[http::field::expect], "100-continue")) {
        http::response<http::empty_body> cont{http::status::continue_, head.version()};
        http::write(socket, cont, ec);
        if (ec) break;
      }
      http::read(socket, buffer, parser, ec);
      if (ec == http::error::body_limit) {  // chunked bodies learn it late
        RefuseTooLarge(socket, head.version());
        break;
      }
      if (ec) break;
      auto req = parser.release();

      Request request;
      request.method = std::string(req.method_string());
      request.target = std::string(req.target());
      for (const auto& f : req) request.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
      request.body = std::move(req.body());

      Response response;
      try {
        response = Dispatch(request);
      } catch (const std::exception& e) {
        response = TextResponse(500, std::string("internal server error: ") + e.what() + "\n");
      } catch (...) {
        response = TextResponse(500, "internal server error\n");
      }
      if (options_.Observer) {
        try {
          options_.Observer(request, response);
        } catch (...) {  // a recorder's failure must not end the connection thread
        }
      }

      http::response<http::string_body> res;
      res.version(req.version());
      res.result(static_cast<unsigned>(response.status));
      for (const auto& [k, v] : response.headers) res.insert(k, v);
      res.body() = std::move(response.body);
      res.keep_alive(req.keep_alive());
      res.prepare_payload();
      http::write(socket, res, ec);
      if (ec && options_.OnWriteError) options_.OnWriteError(request, ec.message());
      if (!req.keep_alive()) break;
    }
    std::lock_guard lock(mu_);
    conn->fd = -1;  // from here on Stop must not touch the descriptor
    socket.close(ec);
  }
  std::lock_guard lock(mu_);
  conn->done = true;
}

}  // namespace base::httpserver
