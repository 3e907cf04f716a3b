// Internal to the HTTP server: the shared I/O state and what the server
// needs of every open connection, a plain HTTP one or a websocket, to bound
// their number and to close them at Stop. Connection methods may be called
// from any thread; State's members are guarded by State::mu where marked.
#pragma once

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>

#include "base/httpserver/io_pool.h"
#include "base/httpserver/server.h"
#include "base/sync/mutex.h"

namespace base::httpserver {

namespace detail {

class Connection {
 public:
  virtual ~Connection() = default;
  // Waiting for the next request (not reading one, not answering one);
  // only such a connection may be closed to make room.
  virtual bool Idle() const = 0;
  virtual std::chrono::steady_clock::time_point IdleSince() const = 0;
  // Closed, or about to be: it no longer counts against the bound.
  bool Closed() const { return closed_.load(); }
  // Closes the connection on its own strand.
  virtual void CloseSoon() = 0;

 protected:
  std::atomic<bool> closed_{false};
};

}  // namespace detail

struct Server::State {
  explicit State(std::size_t maxThreads) : pool(io, maxThreads, std::chrono::milliseconds(5)) {}

  boost::asio::io_context io;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work GUARDED_BY(mu);
  // Declared after io: stopped before io goes.
  detail::IoPool pool;

  base::sync::Mutex mu;
  std::shared_ptr<boost::asio::ip::tcp::acceptor> acceptor GUARDED_BY(mu);  // on a strand of its own
  std::uint16_t port GUARDED_BY(mu) = 0;
  bool stopping GUARDED_BY(mu) = false;
  std::list<std::weak_ptr<detail::Connection>> connections GUARDED_BY(mu);
};

}  // namespace base::httpserver
