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
#include <cstddef>
#include <thread>
#include <vector>

#include "base/result/result.h"
#include "base/sync/mutex.h"

namespace base::httpserver::detail {

class IoPool {
 public:
  IoPool(boost::asio::io_context& io, std::size_t maxThreads, std::chrono::microseconds grace)
      : io_(io), maxThreads_(maxThreads < 1 ? 1 : maxThreads), grace_(grace) {}
  ~IoPool() { Stop(); }
  IoPool(const IoPool&) = delete;
  IoPool& operator=(const IoPool&) = delete;

  // Starts the first thread and the watcher; a second call does nothing.
  base::Status Start() EXCLUDES(mu_);
  void EnterHandler() EXCLUDES(mu_);
  void LeaveHandler() EXCLUDES(mu_);
  // Joins every thread; the running ones end when the io_context has no
  // work left (the owner drops its work guard first).
  void Stop() EXCLUDES(mu_);

 private:
  using Clock = std::chrono::steady_clock;
  bool StarvedLocked() const REQUIRES(mu_) { return inHandlers_ > 0 && active_ == inHandlers_; }
  bool AddThreadLocked() REQUIRES(mu_);
  void Loop() EXCLUDES(mu_);
  void Watch() EXCLUDES(mu_);

  boost::asio::io_context& io_;
  const std::size_t maxThreads_;
  const std::chrono::microseconds grace_;

  // Set by the first Start, joined by the first Stop: the owner's thread only.
  std::thread watcher_;

  mutable base::sync::Mutex mu_;
  base::sync::CondVar standbyCv_;
  base::sync::CondVar watchCv_;
  std::vector<std::thread> threads_ GUARDED_BY(mu_);
  bool started_ GUARDED_BY(mu_) = false;
  bool stopping_ GUARDED_BY(mu_) = false;
  std::size_t active_ GUARDED_BY(mu_) = 0;       // threads serving the io_context
  std::size_t standby_ GUARDED_BY(mu_) = 0;      // threads waiting to be called in
  std::size_t wakeups_ GUARDED_BY(mu_) = 0;      // calls not yet taken by a waiting thread
  std::size_t inHandlers_ GUARDED_BY(mu_) = 0;   // active threads inside a handler
  bool watcherAtBound_ GUARDED_BY(mu_) = false;  // the watcher waits for a handler to end
  bool watcherIdle_ GUARDED_BY(mu_) = false;     // the watcher waits for a starvation to begin
  Clock::time_point starvedSince_ GUARDED_BY(mu_){};
};

}  // namespace base::httpserver::detail
