// The one clock of the system: wall time, a monotonic time line for
// deadlines, sleeps, and waits on a condition variable bounded by a
// deadline. The real clock is the default; a test installs a FakeClock,
// whose time moves only when the test advances it, so time-outs end
// without waiting. Every operation is safe from any thread; installing a
// default (ScopedDefault) is for test set-up only.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>

namespace base::clock {

using WallTime = std::chrono::system_clock::time_point;
// A point on the monotonic time line; deadlines are given in it.
using MonoTime = std::chrono::steady_clock::time_point;

// The deadline that never comes.
inline constexpr MonoTime kNever = MonoTime::max();

class Clock {
 public:
  virtual ~Clock() = default;

  virtual WallTime Now() = 0;
  virtual MonoTime Monotonic() = 0;
  virtual void SleepUntil(MonoTime deadline) = 0;
  // Waits on cv (lk holds the mutex the notifiers take) until pred holds or
  // the deadline has passed; answers pred() with lk held.
  virtual bool WaitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, MonoTime deadline,
                         const std::function<bool()>& pred) = 0;

  // Now plus d, kNever when that lies past the time line's end.
  MonoTime DeadlineAfter(std::chrono::nanoseconds d);
  void SleepFor(std::chrono::nanoseconds d) { SleepUntil(DeadlineAfter(d)); }
  bool WaitFor(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, std::chrono::nanoseconds d,
               const std::function<bool()>& pred) {
    return WaitUntil(lk, cv, DeadlineAfter(d), pred);
  }
};

// The system's clocks.
Clock& Real();
// The installed default, else Real().
Clock& Default();

// Installs a clock as the default until destroyed; guards nest.
class ScopedDefault {
 public:
  explicit ScopedDefault(Clock& clock);
  ~ScopedDefault();
  ScopedDefault(const ScopedDefault&) = delete;
  ScopedDefault& operator=(const ScopedDefault&) = delete;

 private:
  Clock* previous_;
};

// A clock for tests: time stands still until Advance moves it, which wakes
// the sleepers and waiters whose deadlines it passes. A thread that holds
// the mutex of a waiter must not call Advance.
class FakeClock : public Clock {
 public:
  // Wall time starts at `start`; the monotonic line at the real one's now.
  explicit FakeClock(WallTime start = WallTime{} + std::chrono::seconds(1'700'000'000));

  WallTime Now() override;
  MonoTime Monotonic() override;
  void SleepUntil(MonoTime deadline) override;
  bool WaitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, MonoTime deadline,
                 const std::function<bool()>& pred) override;

  void Advance(std::chrono::nanoseconds d);
  // Sleeps then move the time to their own end at once: for code under test
  // that sleeps on the test's own thread (a retry loop), where no other
  // thread could advance the time.
  void SetAdvanceOnSleep(bool on) { advanceOnSleep_ = on; }
  // Blocks until at least n threads sleep or wait with a deadline on this
  // clock, so that an Advance after it reaches them.
  void AwaitWaiters(size_t n);

 private:
  struct Waiter {
    std::mutex* mu;
    std::condition_variable* cv;
  };

  const WallTime wallStart_;
  const MonoTime monoStart_;
  // Read without mu_: a waiter reads it while holding its own mutex, which
  // Advance takes while holding mu_.
  std::atomic<int64_t> elapsedNs_{0};
  std::atomic<bool> advanceOnSleep_{false};

  std::mutex mu_;
  std::condition_variable cv_;  // sleepers, and AwaitWaiters on arrivals
  std::list<Waiter> waiters_;   // threads in WaitUntil with a deadline
  size_t sleepers_ = 0;
};

}  // namespace base::clock
