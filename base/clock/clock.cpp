#include "base/clock/clock.h"

#include <thread>

namespace base::clock {
namespace {

// Deadlines further out than this are waited for without a time-out: the
// time-out arithmetic of the thread library must not overflow.
constexpr auto kFarAway = std::chrono::hours(24 * 365 * 100);

class RealClock : public Clock {
 public:
  WallTime Now() override { return std::chrono::system_clock::now(); }
  MonoTime Monotonic() override { return std::chrono::steady_clock::now(); }

  void SleepUntil(MonoTime deadline) override { std::this_thread::sleep_until(deadline); }

  bool WaitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, MonoTime deadline,
                 const std::function<bool()>& pred) override {
    if (deadline - Monotonic() > kFarAway) {
      cv.wait(lk, pred);
      return true;
    }
    return cv.wait_until(lk, deadline, pred);
  }
};

std::atomic<Clock*> g_default{nullptr};

}  // namespace

MonoTime Clock::DeadlineAfter(std::chrono::nanoseconds d) {
  MonoTime now = Monotonic();
  if (d <= std::chrono::nanoseconds::zero()) return now;
  if (d >= kNever - now) return kNever;
  return now + std::chrono::duration_cast<MonoTime::duration>(d);
}

Clock& Real() {
  static RealClock clock;
  return clock;
}

Clock& Default() {
  Clock* c = g_default.load();
  return c ? *c : Real();
}

ScopedDefault::ScopedDefault(Clock& clock) : previous_(g_default.exchange(&clock)) {}

ScopedDefault::~ScopedDefault() { g_default.store(previous_); }

FakeClock::FakeClock(WallTime start) : wallStart_(start), monoStart_(std::chrono::steady_clock::now()) {}

WallTime FakeClock::Now() {
  return wallStart_ + std::chrono::duration_cast<WallTime::duration>(std::chrono::nanoseconds(elapsedNs_.load()));
}

MonoTime FakeClock::Monotonic() {
  return monoStart_ + std::chrono::duration_cast<MonoTime::duration>(std::chrono::nanoseconds(elapsedNs_.load()));
}

void FakeClock::SleepUntil(MonoTime deadline) {
  if (advanceOnSleep_) {
    auto now = Monotonic();
    if (deadline > now && deadline != kNever) Advance(deadline - now);
  }
  std::unique_lock lk(mu_);
  ++sleepers_;
  cv_.notify_all();
  cv_.wait(lk, [&] { return Monotonic() >= deadline; });
  --sleepers_;
}

bool FakeClock::WaitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, MonoTime deadline,
                          const std::function<bool()>& pred) {
  if (deadline == kNever) {
    cv.wait(lk, pred);
    return true;
  }
  while (true) {
    if (pred()) return true;
    if (Monotonic() >= deadline) return false;
    // Registered and dropped without lk held: Advance takes mu_ first and
    // then each waiter's mutex.
    lk.unlock();
    std::list<Waiter>::iterator self;
    {
      std::lock_guard g(mu_);
      self = waiters_.insert(waiters_.end(), Waiter{lk.mutex(), &cv});
      cv_.notify_all();
    }
    lk.lock();
    // Advance notifies under the waiter's mutex, so a move of time between
    // this test and the wait is not missed.
    while (!pred() && Monotonic() < deadline) cv.wait(lk);
    lk.unlock();
    {
      std::lock_guard g(mu_);
      waiters_.erase(self);
    }
    lk.lock();
  }
}

void FakeClock::Advance(std::chrono::nanoseconds d) {
  std::lock_guard g(mu_);
  elapsedNs_.fetch_add(d.count());
  for (const auto& w : waiters_) {
    std::lock_guard wl(*w.mu);
    w.cv->notify_all();
  }
  cv_.notify_all();
}

void FakeClock::AwaitWaiters(size_t n) {
  std::unique_lock lk(mu_);
  cv_.wait(lk, [&] { return waiters_.size() + sleepers_ >= n; });
}

}  // namespace base::clock
