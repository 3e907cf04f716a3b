#include "base/httpserver/server.h"
#include "base/httpserver/connection.h"
#include "base/httpserver/io_pool.h"
#include "base/httpserver/websocket_upgrade.h"

#include <fcntl.h>

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <exception>
#include <future>
#include <list>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace base::httpserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;


namespace {

void CloseOnExec(int fd) {
  int flags = ::fcntl(fd, F_GETFD);
  if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

Response TextResponse(int status, std::string text) {
  Response r;
  r.status = status;
  r.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  r.body = std::move(text);
  return r;
}

}  // namespace

// One connection, driven on its own strand: read a request, run its
// handler, write the answer, read the next. Its deadline is a time stored
// with each step; one timer looks at it when it was due and closes the
// connection when the deadline has passed, so a request costs no timer
// update.
class Session : public detail::Connection, public std::enable_shared_from_this<Session> {
 public:
  Session(Server* server, std::shared_ptr<Server::State> state, tcp::socket socket)
      : server_(server), state_(std::move(state)), socket_(std::move(socket)), timer_(socket_.get_executor()) {}

  void Start() {
    boost::system::error_code ec;
    socket_.set_option(tcp::no_delay(true), ec);  // answers are written whole
    DueIn(Options().IdleTimeout);
    WatchDeadline(deadline_);
    ReadHeader();
  }

  bool Idle() const override { return waiting_.load(); }
  Clock::time_point IdleSince() const override { return Clock::time_point(Clock::duration(idleSince_.load())); }

  void CloseSoon() override {
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->Close(); });
  }

 private:
  const ServerOptions& Options() const { return server_->options_; }

  void DueIn(std::chrono::milliseconds d) { deadline_ = Clock::now() + d; }

  void WatchDeadline(Clock::time_point at) {
    timer_.expires_at(at);
    timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || self->closed_.load()) return;
      auto now = Clock::now();
      if (now < self->deadline_) return self->WatchDeadline(self->deadline_);
      self->Close();  // pending reads and writes end as aborted
    });
  }

  void ReadHeader() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(Options().MaxHeaderBytes));
    parser_->body_limit(Options().MaxBodyBytes);
    idleSince_ = Clock::now().time_since_epoch().count();
    waiting_ = true;
    http::async_read_header(socket_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    waiting_ = false;
    if (ec == http::error::header_limit) return Refuse(431, "request header too large\n");
    if (ec == http::error::body_limit) return Refuse(413, "request body too large\n");  // its Content-Length
    if (ec) return Close();
    DueIn(Options().BodyTimeout);
    const auto& head = parser_->get();
    if (beast::iequals(head[http::field::expect], "100-continue")) {
      auto cont = std::make_shared<http::response<http::empty_body>>(http::status::continue_, head.version());
      http::async_write(socket_, *cont, [self = shared_from_this(), cont](beast::error_code wec, std::size_t) {
        if (wec) return self->Close();
        self->ReadBody();
      });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    // A small body usually came with its header: parse it from the buffer
    // at once instead of through another round of the I/O loop.
    auto length = parser_->content_length();
    if (length && *length <= buffer_.size()) {
      beast::error_code ec;
      http::read(socket_, buffer_, *parser_, ec);  // reads nothing from the socket: the body is buffered
      return OnBody(ec);
    }
    http::async_read(socket_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnBody(ec); });
  }

  void OnBody(beast::error_code ec) {
    if (ec == http::error::body_limit) return Refuse(413, "request body too large\n");  // chunked: learnt late
    if (ec) return Close();
    auto req = parser_->release();
    parser_.reset();
    if (const auto* route = server_->FindWebSocketRoute(std::string(req.target().substr(0, req.target().find('?'))))) {
      if (boost::beast::websocket::is_upgrade(req)) return HandOver(*route, std::move(req));
      return Refuse(400, "websocket upgrade expected\n");
    }
    auto request = std::make_shared<Request>(detail::ToRequest(req));
    version_ = req.version();
    keepAlive_ = req.keep_alive();
    // The handler runs here, on this connection's strand; a handler that
    // blocks makes the pool call in another thread for the others.
    deadline_ = Clock::time_point::max();
    state_->pool.EnterHandler();
    Response response = Dispatch(*request);
    state_->pool.LeaveHandler();
    Answer(request, std::move(response));
  }

  Response Dispatch(const Request& request) {
    Response response;
    try {
      response = server_->Dispatch(request);
    } catch (const std::exception& e) {
      response = TextResponse(500, std::string("internal server error: ") + e.what() + "\n");
    } catch (...) {
      response = TextResponse(500, "internal server error\n");
    }
    if (Options().Observer) {
      try {
        Options().Observer(request, response);
      } catch (...) {  // a recorder's failure must not cost the answer
      }
    }
    return response;
  }

  void Answer(const std::shared_ptr<Request>& request, Response response) {
    auto res = detail::ToBeastResponse(std::move(response), version_, keepAlive_);
    // The answer and the wait for the next request share one deadline.
    DueIn(Options().IdleTimeout);
    if (timer_.expiry() == Clock::time_point::max()) WatchDeadline(deadline_);
    http::async_write(socket_, *res, [self = shared_from_this(), request, res](beast::error_code ec, std::size_t) {
      if (ec) {
        if (self->Options().OnWriteError) self->Options().OnWriteError(*request, ec.message());
        return self->Close();
      }
      if (!self->keepAlive_) return self->Close();
      self->ReadHeader();
    });
  }

  // The connection goes on as a websocket; this session ends without
  // touching the socket again.
  void HandOver(const WebSocketRoute& route, http::request<http::string_body> req) {
    closed_ = true;
    waiting_ = false;
    timer_.cancel();
    detail::UpgradeToWebSocket(state_, std::move(socket_), std::move(req), route);
  }

  // Answers a request that cannot be read whole, then closes.
  void Refuse(int status, const char* text) {
    auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(status), 11);
    res->set(http::field::content_type, "text/plain; charset=utf-8");
    res->body() = text;
    res->keep_alive(false);
    res->prepare_payload();
    DueIn(Options().BodyTimeout);
    http::async_write(socket_, *res, [self = shared_from_this(), res](beast::error_code, std::size_t) {
      self->Close();
    });
  }

  void Close() {
    if (closed_.exchange(true)) return;
    waiting_ = false;
    boost::system::error_code ec;
    socket_.shutdown(tcp::socket::shutdown_both, ec);
    socket_.close(ec);
    timer_.cancel();
  }

  Server* server_;
  std::shared_ptr<Server::State> state_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  Clock::time_point deadline_{};  // written and read on the strand only
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  unsigned version_ = 11;
  bool keepAlive_ = false;
  std::atomic<bool> waiting_{false};
  std::atomic<Clock::rep> idleSince_{0};
};

namespace {

// Closes the connection that has waited longest for its next request;
// false when every connection is busy.
bool EvictIdleLocked(Server::State& state) REQUIRES(state.mu) {
  std::shared_ptr<detail::Connection> oldest;
  for (auto it = state.connections.begin(); it != state.connections.end();) {
    auto s = it->lock();
    if (!s || s->Closed()) {
      it = state.connections.erase(it);
      continue;
    }
    if (s->Idle() && (!oldest || s->IdleSince() < oldest->IdleSince())) oldest = s;
    ++it;
  }
  if (!oldest) return false;
  state.connections.remove_if([&](const std::weak_ptr<detail::Connection>& w) { return w.lock() == oldest; });
  oldest->CloseSoon();
  return true;
}

void PruneLocked(Server::State& state) REQUIRES(state.mu) {
  state.connections.remove_if([](const std::weak_ptr<detail::Connection>& w) {
    auto c = w.lock();
    return !c || c->Closed();
  });
}

}  // namespace

Server::Server(ServerOptions options)
    : options_(std::move(options)), state_(std::make_shared<State>(options_.MaxConnections + 1)) {}

Server::~Server() { Stop(); }

void Server::Handle(const std::string& method, const std::string& path, Handler handler) {
  routes_[{method, path}] = std::move(handler);
}

void Server::SetFallback(Handler handler) { fallback_ = std::move(handler); }

void Server::HandleWebSocket(const std::string& path, WebSocketRoute route) {
  webSocketRoutes_[path] = std::move(route);
}

const WebSocketRoute* Server::FindWebSocketRoute(const std::string& path) const {
  auto it = webSocketRoutes_.find(path);
  return it == webSocketRoutes_.end() ? nullptr : &it->second;
}

namespace {

using AcceptorPtr = std::shared_ptr<tcp::acceptor>;

void Accept(Server* server, const std::shared_ptr<Server::State>& state, const AcceptorPtr& acceptor,
            const ServerOptions& options);

// Waits a moment before accepting again (after making room where it could).
void RetryAccept(Server* server, const std::shared_ptr<Server::State>& state, const AcceptorPtr& acceptor,
                 const ServerOptions& options) {
  auto timer = std::make_shared<asio::steady_timer>(acceptor->get_executor(), std::chrono::milliseconds(10));
  timer->async_wait([server, state, acceptor, &options, timer](beast::error_code ec) {
    if (ec) return;
    {
      base::sync::MutexLock lock(state->mu);
      if (state->stopping || state->acceptor != acceptor) return;
    }
    Accept(server, state, acceptor, options);
  });
}

// Completions run on the acceptor's strand, as does its closing.
void Accept(Server* server, const std::shared_ptr<Server::State>& state, const AcceptorPtr& acceptor,
            const ServerOptions& options) {
  acceptor->async_accept(asio::make_strand(state->io), [server, state, acceptor, &options](
                                                           beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;  // closed by CloseListener or Stop
    if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
        ec == asio::error::no_memory || ec == asio::error::connection_aborted) {
      {
        base::sync::MutexLock lock(state->mu);
        if (state->stopping || state->acceptor != acceptor) return;
        (void)EvictIdleLocked(*state);
      }
      return RetryAccept(server, state, acceptor, options);
    }
    {
      base::sync::MutexLock lock(state->mu);
      if (state->stopping || state->acceptor != acceptor) return;
      if (ec) {
        if (options.OnListenerError) options.OnListenerError(ec.message());
        return;
      }
      CloseOnExec(socket.native_handle());
      PruneLocked(*state);
      if (state->connections.size() >= options.MaxConnections && !EvictIdleLocked(*state)) {
        boost::system::error_code ignored;
        socket.close(ignored);  // every connection is busy with a request
      } else {
        auto session = std::make_shared<Session>(server, state, std::move(socket));
        state->connections.push_back(session);
        session->Start();
      }
    }
    Accept(server, state, acceptor, options);
  });
}

}  // namespace

base::Result<std::uint16_t> Server::Listen(std::uint16_t port) {
  auto& state = *state_;
  base::sync::MutexLock lock(state.mu);
  if (state.acceptor) return base::Fail("already listening on port " + std::to_string(state.port));
  if (state.stopping) return base::Fail("the server has been stopped");
  auto acceptor = std::make_shared<tcp::acceptor>(asio::make_strand(state.io));
  boost::system::error_code ec;
  // Loopback only, whatever the caller wants: nothing served here is meant
  // for other hosts.
  tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  acceptor->open(endpoint.protocol(), ec);
  if (!ec) CloseOnExec(acceptor->native_handle());
  if (!ec) acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor->bind(endpoint, ec);
  if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
  std::uint16_t bound = 0;
  if (!ec) bound = acceptor->local_endpoint(ec).port();
  if (ec) return base::Fail("listen tcp 127.0.0.1:" + std::to_string(port) + ": " + ec.message());
  if (!state.work) {
    state.work.emplace(state.io.get_executor());
    if (auto started = state.pool.Start(); !started) {
      state.work.reset();
      return base::Fail(started.error());
    }
  }
  state.port = bound;
  state.acceptor = acceptor;
  asio::post(acceptor->get_executor(), [this, s = state_, acceptor] { Accept(this, s, acceptor, options_); });
  return bound;
}

base::Status Server::CloseListener() {
  AcceptorPtr acceptor;
  {
    base::sync::MutexLock lock(state_->mu);
    acceptor = std::move(state_->acceptor);
    state_->port = 0;
  }
  if (!acceptor) return {};
  // Closed on its strand, where its accepts complete; the pending one then
  // ends as aborted.
  std::promise<boost::system::error_code> closed;
  auto result = closed.get_future();
  asio::post(acceptor->get_executor(), [acceptor, &closed] {
    boost::system::error_code ec;
    acceptor->close(ec);
    closed.set_value(ec);
  });
  auto ec = result.get();
  if (ec) return base::Fail("close listener: " + ec.message());
  return {};
}

void Server::Stop() {
  (void)CloseListener();
  auto& state = *state_;
  {
    base::sync::MutexLock lock(state.mu);
    if (state.stopping) return;
    state.stopping = true;
    for (auto& w : state.connections) {
      if (auto s = w.lock()) s->CloseSoon();
    }
    state.work.reset();
  }
  // The threads end once nothing is left to do, handlers that still run
  // included.
  state.pool.Stop();
}

bool Server::IsListening() const {
  base::sync::MutexLock lock(state_->mu);
  return state_->acceptor != nullptr;
}

std::uint16_t Server::Port() const {
  base::sync::MutexLock lock(state_->mu);
  return state_->port;
}

std::size_t Server::OpenConnections() const {
  base::sync::MutexLock lock(state_->mu);
  std::size_t n = 0;
  for (const auto& w : state_->connections) {
    auto c = w.lock();
    n += c && !c->Closed() ? 1 : 0;
  }
  return n;
}

Response Server::Dispatch(const Request& request) {
  std::string path(request.Path());
  auto it = routes_.find({request.method, path});
  if (it == routes_.end()) it = routes_.find({kAnyMethod, path});
  if (it != routes_.end()) return it->second(request);
  if (fallback_) return fallback_(request);
  return TextResponse(404, "404 page not found\n");
}

}  // namespace base::httpserver
