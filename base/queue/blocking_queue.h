// A bounded blocking FIFO queue: Push waits while the queue is full, Pop
// waits while it is empty. Capacity 0 means unbounded. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace base {

template <typename T>
class BlockingQueue {
 public:
  explicit BlockingQueue(size_t capacity = 0) : capacity_(capacity) {}

  void Push(T v) {
    std::unique_lock lock(mu_);
    notFull_.wait(lock, [&] { return capacity_ == 0 || items_.size() < capacity_; });
    items_.push_back(std::move(v));
    notEmpty_.notify_one();
  }

  // False when the queue is full.
  bool TryPush(T v) {
    std::lock_guard lock(mu_);
    if (capacity_ != 0 && items_.size() >= capacity_) return false;
    items_.push_back(std::move(v));
    notEmpty_.notify_one();
    return true;
  }

  T Pop() {
    std::unique_lock lock(mu_);
    notEmpty_.wait(lock, [&] { return !items_.empty(); });
    return TakeFront();
  }

  std::optional<T> PopFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mu_);
    if (!notEmpty_.wait_for(lock, timeout, [&] { return !items_.empty(); })) return std::nullopt;
    return TakeFront();
  }

  std::optional<T> TryPop() {
    std::lock_guard lock(mu_);
    if (items_.empty()) return std::nullopt;
    return TakeFront();
  }

  size_t Size() const {
    std::lock_guard lock(mu_);
    return items_.size();
  }

 private:
  T TakeFront() {
    T v = std::move(items_.front());
    items_.pop_front();
    notFull_.notify_one();
    return v;
  }

  mutable std::mutex mu_;
  std::condition_variable notEmpty_, notFull_;
  std::deque<T> items_;
  size_t capacity_;
};

}  // namespace base
