// Cancellation contexts: a shared handle that ends by cancellation or at a
// deadline. Children end with their parent. Waiters use WaitFor to block on
// their own condition until it holds or the context ends. All operations may
// be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "kez-sdk/kez/kezerr/kezerr.h"

namespace kez::platform {

// "cancelled" and "deadline passed" (the latter is temporary).
kezerr::Err ErrCanceled();
kezerr::Err ErrDeadlineExceeded();

class Context {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // A context that never ends.
  static Context Background();
  struct WithCancelResult;
  // A child that ends when cancel is called or the parent ends.
  static WithCancelResult WithCancel(const Context& parent);
  // A child that additionally ends at the deadline.
  static WithCancelResult WithDeadline(const Context& parent, TimePoint deadline);
  static WithCancelResult WithTimeout(const Context& parent, std::chrono::nanoseconds timeout);

  // nullptr while live; the cancellation or deadline error once ended.
  kezerr::Err Err() const;
  bool Done() const { return Err() != nullptr; }
  std::optional<TimePoint> Deadline() const;

  // Blocks on cv (lk held on mu) until pred() holds or the context ends.
  // Returns true when pred() holds.
  template <typename Pred>
  bool WaitFor(std::mutex& mu, std::unique_lock<std::mutex>& lk, std::condition_variable& cv, Pred pred) const;

  // Runs fn when the context is cancelled (not at deadlines; waiters use
  // Deadline for those). The registration ends with the returned handle.
  class Registration;
  Registration OnCancel(std::function<void()> fn) const;

 private:
  struct State;
  explicit Context(std::shared_ptr<State> s) : s_(std::move(s)) {}
  std::shared_ptr<State> s_;
};

struct Context::WithCancelResult {
  Context ctx;
  std::function<void()> cancel;
};

class Context::Registration {
 public:
  Registration() = default;
  Registration(Registration&& o) noexcept : regs_(std::move(o.regs_)) {}
  Registration& operator=(Registration&&) = delete;
  ~Registration();

 private:
  friend class Context;
  std::vector<std::pair<std::weak_ptr<State>, uint64_t>> regs_;
};

template <typename Pred>
bool Context::WaitFor(std::mutex& mu, std::unique_lock<std::mutex>& lk, std::condition_variable& cv,
                      Pred pred) const {
  // The registration is made and dropped without lk held: the cancel
  // callback takes mu, and dropping waits for a callback in progress.
  std::optional<Registration> reg;
  lk.unlock();
  reg.emplace(OnCancel([&mu, &cv] {
    std::lock_guard<std::mutex> g(mu);
    cv.notify_all();
  }));
  lk.lock();
  auto deadline = Deadline();
  bool ok = true;
  while (!pred()) {
    if (Done()) {
      ok = false;
      break;
    }
    if (deadline) {
      cv.wait_until(lk, *deadline);
    } else {
      cv.wait(lk);
    }
  }
  lk.unlock();
  reg.reset();
  lk.lock();
  return ok;
}

}  // namespace kez::platform
