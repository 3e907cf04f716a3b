// Runs an io_context on as few threads as keep it served. Normally one
// thread runs the reactor and the handlers alike, so a request is read,
// handled and answered without passing between threads. A handler may
// block: when every running thread has been inside a handler for longer
// than the grace, a waiting thread (or a new one, up to the bound) joins
// in, and a thread that finds another one free after its handler goes back
// to waiting. Internal to the HTTP server; EnterHandler and LeaveHandler
// are called from the pool's threads, Start and Stop from the owner's.
#pragma once

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "base/result/result.h"

namespace base::httpserver::detail {

class IoPool {
 public:
  IoPool(boost::asio::io_context& io, std::size_t maxThreads, std::chrono::microseconds grace)
      : io_(io), maxThreads_(maxThreads < 1 ? 1 : maxThreads), grace_(grace) {}
  ~IoPool() { Stop(); }
  IoPool(const IoPool&) = delete;
  IoPool& operator=(const IoPool&) = delete;

  // Starts the first thread and the watcher; a second call does nothing.
  base::Status Start();
  void EnterHandler();
  void LeaveHandler();
  // Joins every thread; the running ones end when the io_context has no
  // work left (the owner drops its work guard first).
  void Stop();

 private:
  using Clock = std::chrono::steady_clock;
  bool StarvedLocked() const { return inHandlers_ > 0 && active_ == inHandlers_; }
  bool AddThreadLocked();
  void Loop();
  void Watch();

  boost::asio::io_context& io_;
  const std::size_t maxThreads_;
  const std::chrono::microseconds grace_;

  std::mutex mu_;  // guards everything below
  std::condition_variable standbyCv_;
  std::condition_variable watchCv_;
  std::vector<std::thread> threads_;
  std::thread watcher_;
  bool started_ = false;
  bool stopping_ = false;
  std::size_t active_ = 0;       // threads serving the io_context
  std::size_t standby_ = 0;      // threads waiting to be called in
  std::size_t wakeups_ = 0;      // calls not yet taken by a waiting thread
  std::size_t inHandlers_ = 0;   // active threads inside a handler
  bool watcherAtBound_ = false;  // the watcher waits for a handler to end
  bool watcherIdle_ = false;     // the watcher waits for a starvation to begin
  Clock::time_point starvedSince_{};
};

}  // namespace base::httpserver::detail
