#include "base/httpserver/io_pool.h"

#include <system_error>

namespace base::httpserver::detail {

base::Status IoPool::Start() {
  base::sync::MutexLock lock(mu_);
  if (started_) return {};
  if (!AddThreadLocked()) return base::Fail("no thread to serve connections");
  try {
    watcher_ = std::thread([this] { Watch(); });
  } catch (const std::system_error&) {
    // Without the watcher a blocking handler holds the others up, but
    // requests are still served.
  }
  started_ = true;
  return {};
}

bool IoPool::AddThreadLocked() {
  if (threads_.size() >= maxThreads_) return false;
  try {
    threads_.emplace_back([this] { Loop(); });
  } catch (const std::system_error&) {
    return false;
  }
  ++active_;
  return true;
}

void IoPool::EnterHandler() {
  base::sync::MutexLock lock(mu_);
  bool was = StarvedLocked();
  ++inHandlers_;
  if (!was && StarvedLocked()) {
    starvedSince_ = Clock::now();
    // A watcher in its timed wait looks again when that ends.
    if (watcherIdle_) watchCv_.NotifyOne();
  }
}

void IoPool::LeaveHandler() {
  base::sync::MutexLock lock(mu_);
  --inHandlers_;
  if (watcherAtBound_ && !StarvedLocked()) watchCv_.NotifyOne();
}

void IoPool::Loop() {
  for (;;) {
    std::size_t ran = 0;
    try {
      ran = io_.run_one();
    } catch (...) {
      // A failure inside the I/O machinery (memory, say) ends that one
      // completion, not the thread that serves every connection.
      continue;
    }
    if (ran == 0) break;  // stopped, or no work left
    base::sync::MutexLock lock(mu_);
    // Another thread is free to serve: this one steps back until called.
    if (active_ > 1 && active_ - inHandlers_ > 1) {
      --active_;
      ++standby_;
      standbyCv_.Wait(mu_, [&]() REQUIRES(mu_) { return wakeups_ > 0 || stopping_; });
      if (wakeups_ == 0) {  // stopping
        --standby_;
        return;
      }
      --wakeups_;  // the watcher has counted this thread active again
    }
  }
  base::sync::MutexLock lock(mu_);
  --active_;
}

void IoPool::Watch() {
  base::sync::MutexLock lock(mu_);
  for (;;) {
    watcherIdle_ = true;
    watchCv_.Wait(mu_, [&]() REQUIRES(mu_) { return stopping_ || StarvedLocked(); });
    watcherIdle_ = false;
    if (stopping_) return;
    auto since = starvedSince_;
    watchCv_.WaitUntil(mu_, since + grace_, [&]() REQUIRES(mu_) { return stopping_; });
    if (stopping_) return;
    // Starved for the whole grace: a handler blocks the only free threads.
    if (!StarvedLocked() || starvedSince_ != since) continue;
    if (standby_ > 0) {
      --standby_;
      ++active_;
      ++wakeups_;
      standbyCv_.NotifyOne();
    } else if (!AddThreadLocked()) {
      // At the bound: wait until a handler ends.
      watcherAtBound_ = true;
      watchCv_.Wait(mu_, [&]() REQUIRES(mu_) { return stopping_ || !StarvedLocked(); });
      watcherAtBound_ = false;
    }
  }
}

void IoPool::Stop() {
  base::sync::MutexLock lock(mu_);
  if (!started_ || stopping_) return;
  stopping_ = true;
  lock.Unlock();
  standbyCv_.NotifyAll();
  watchCv_.NotifyAll();
  if (watcher_.joinable()) watcher_.join();
  // No thread is added once stopping.
  lock.Lock();
  std::vector<std::thread> threads;
  threads.swap(threads_);
  lock.Unlock();
  for (auto& t : threads) t.join();
}

}  // namespace base::httpserver::detail
