#include "vytrig/executor/deadline.h"

namespace vytrig::executor::detail {

Deadline::Deadline(std::chrono::milliseconds soft, std::chrono::nanoseconds cleanup, std::function<void()> onHard)
    : soft_(soft), cleanup_(cleanup), onHard_(std::move(onHard)) {
  if (soft_.count() > 0) thread_ = std::thread([this, start = std::chrono::steady_clock::now()] { Run(start); });
}

Deadline::~Deadline() { Cancel(); }

void Deadline::Cancel() {
  {
    std::lock_guard lock(mu_);
    cancelled_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void Deadline::Run(std::chrono::steady_clock::time_point start) {
  std::unique_lock lock(mu_);
  if (cv_.wait_until(lock, start + soft_, [&] { return cancelled_; })) return;
  timedOut_.store(true);
  if (cv_.wait_until(lock, start + soft_ + cleanup_, [&] { return cancelled_; })) return;
  hardFired_.store(true);
  lock.unlock();
  if (onHard_) onHard_();
}

}  // namespace vytrig::executor::detail
