#include "base/httpserver/io_pool.h"

#include <system_error>

namespace base::httpserver::detail {

base::Status IoPool::Start() {
  std::lock_guard lock(mu_);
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
  std::lock_guard lock(mu_);
  bool was = StarvedLocked();
  ++inHandlers_;
  if (!was && StarvedLocked()) {
    starvedSince_ = Clock::now();
    // A watcher in its timed wait looks again when that ends.
    if (watcherIdle_) watchCv_.notify_one();
  }
}

void IoPool::LeaveHandler() {
  std::lock_guard lock(mu_);
  --inHandlers_;
  if (watcherAtBound_ && !StarvedLocked()) watchCv_.notify_one();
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
    std::unique_lock lock(mu_);
    // Another thread is free to serve: this one steps back until called.
    if (active_ > 1 && active_ - inHandlers_ > 1) {
      --active_;
      ++standby_;
      standbyCv_.wait(lock, [&] { return wakeups_ > 0 || stopping_; });
      if (wakeups_ == 0) {  // stopping
        --standby_;
        return;
      }
      --wakeups_;  // the watcher has counted this thread active again
    }
  }
  std::lock_guard lock(mu_);
  --active_;
}

void IoPool::Watch() {
  std::unique_lock lock(mu_);
  for (;;) {
    watcherIdle_ = true;
    watchCv_.wait(lock, [&] { return stopping_ || StarvedLocked(); });
    watcherIdle_ = false;
    if (stopping_) return;
    auto since = starvedSince_;
    watchCv_.wait_until(lock, since + grace_, [&] { return stopping_; });
    if (stopping_) return;
    // Starved for the whole grace: a handler blocks the only free threads.
    if (!StarvedLocked() || starvedSince_ != since) continue;
    if (standby_ > 0) {
      --standby_;
      ++active_;
      ++wakeups_;
      standbyCv_.notify_one();
    } else if (!AddThreadLocked()) {
      // At the bound: wait until a handler ends.
      watcherAtBound_ = true;
      watchCv_.wait(lock, [&] { return stopping_ || !StarvedLocked(); });
      watcherAtBound_ = false;
    }
  }
}

void IoPool::Stop() {
  std::unique_lock lock(mu_);
  if (!started_ || stopping_) return;
  stopping_ = true;
  lock.unlock();
  standbyCv_.notify_all();
  watchCv_.notify_all();
  if (watcher_.joinable()) watcher_.join();
  // No thread is added once stopping.
  lock.lock();
  std::vector<std::thread> threads;
  threads.swap(threads_);
  lock.unlock();
  for (auto& t : threads) t.join();
}

}  // namespace base::httpserver::detail
