// The tree's locks, annotated for clang's thread-safety analysis: Mutex and
// SharedMutex, the scoped holders MutexLock, ReaderLock and WriterLock, and
// CondVar, which waits on a Mutex the caller holds. All are safe from any
// thread; none is copyable or movable.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "base/clock/clock.h"
#include "base/sync/thread_annotations.h"

namespace base::sync {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() ACQUIRE() { mu_.lock(); }
  void Unlock() RELEASE() { mu_.unlock(); }
  bool TryLock() TRY_ACQUIRE(true) { return mu_.try_lock(); }

 private:
  friend class CondVar;
  std::mutex mu_;
};

// A readers-writer lock: many shared holders or one exclusive holder.
// The timed tries let a caller bound how long a writer may hold it up.
class CAPABILITY("mutex") SharedMutex {
 public:
  SharedMutex() = default;
  SharedMutex(const SharedMutex&) = delete;
  SharedMutex& operator=(const SharedMutex&) = delete;

  void Lock() ACQUIRE() { mu_.lock(); }
  void Unlock() RELEASE() { mu_.unlock(); }
  bool TryLock() TRY_ACQUIRE(true) { return mu_.try_lock(); }
  void LockShared() ACQUIRE_SHARED() { mu_.lock_shared(); }
  void UnlockShared() RELEASE_SHARED() { mu_.unlock_shared(); }
  bool TryLockShared() TRY_ACQUIRE_SHARED(true) { return mu_.try_lock_shared(); }
  template <class Rep, class Period>
  bool TryLockFor(const std::chrono::duration<Rep, Period>& timeout) TRY_ACQUIRE(true) {
    return mu_.try_lock_for(timeout);
  }
  template <class Rep, class Period>
  bool TryLockSharedFor(const std::chrono::duration<Rep, Period>& timeout) TRY_ACQUIRE_SHARED(true) {
    return mu_.try_lock_shared_for(timeout);
  }

 private:
  std::shared_timed_mutex mu_;
};

// Holds a Mutex from construction to destruction; Unlock and Lock let a
// scope give it up for a while (the destructor unlocks only if held).
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mu) ACQUIRE(mu) : mu_(mu) { mu_.Lock(); }
  ~MutexLock() RELEASE() {
    if (held_) mu_.Unlock();
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void Unlock() RELEASE() {
    mu_.Unlock();
    held_ = false;
  }
  void Lock() ACQUIRE() {
    mu_.Lock();
    held_ = true;
  }

 private:
  Mutex& mu_;
  bool held_ = true;
};

// Passed to a holder that takes over a lock the caller already holds.
struct AdoptLock {
  explicit AdoptLock() = default;
};
inline constexpr AdoptLock kAdoptLock{};

// Holds a SharedMutex exclusively for its lifetime.
class SCOPED_CAPABILITY WriterLock {
 public:
  explicit WriterLock(SharedMutex& mu) ACQUIRE(mu) : mu_(mu) { mu_.Lock(); }
  WriterLock(SharedMutex& mu, AdoptLock) REQUIRES(mu) : mu_(mu) {}
  ~WriterLock() RELEASE() { mu_.Unlock(); }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

 private:
  SharedMutex& mu_;
};

// Holds a SharedMutex shared for its lifetime.
class SCOPED_CAPABILITY ReaderLock {
 public:
  explicit ReaderLock(SharedMutex& mu) ACQUIRE_SHARED(mu) : mu_(mu) { mu_.LockShared(); }
  ReaderLock(SharedMutex& mu, AdoptLock) REQUIRES_SHARED(mu) : mu_(mu) {}
  ~ReaderLock() RELEASE() { mu_.UnlockShared(); }
  ReaderLock(const ReaderLock&) = delete;
  ReaderLock& operator=(const ReaderLock&) = delete;

 private:
  SharedMutex& mu_;
};

// A condition variable over Mutex. Every wait gives the mutex up while it
// sleeps and holds it again when it returns. The forms with a condition
// return once it holds; the analysis checks a condition's body only when it
// is annotated itself:
//   cv_.Wait(mu_, [&]() REQUIRES(mu_) { return done_; });
class CondVar {
 public:
  CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  // May wake without a notification.
  void Wait(Mutex& mu) REQUIRES(mu) {
    std::unique_lock lock(mu.mu_, std::adopt_lock);
    cv_.wait(lock);
    lock.release();
  }
  // False once the deadline has passed; may wake early without one.
  template <class Clock, class Duration>
  bool WaitUntil(Mutex& mu, const std::chrono::time_point<Clock, Duration>& deadline) REQUIRES(mu) {
    std::unique_lock lock(mu.mu_, std::adopt_lock);
    bool timedOut = cv_.wait_until(lock, deadline) == std::cv_status::timeout;
    lock.release();
    return !timedOut;
  }

  // The condition is called with the mutex held; the analysis cannot see
  // that through the call, hence none here.
  template <class Condition>
  void Wait(Mutex& mu, Condition done) REQUIRES(mu) NO_THREAD_SAFETY_ANALYSIS {
    while (!done()) Wait(mu);
  }
  // The condition's last value: false when the deadline passed first.
  template <class Clock, class Duration, class Condition>
  bool WaitUntil(Mutex& mu, const std::chrono::time_point<Clock, Duration>& deadline, Condition done)
      REQUIRES(mu) NO_THREAD_SAFETY_ANALYSIS {
    while (!done()) {
      if (!WaitUntil(mu, deadline)) return done();
    }
    return true;
  }
  template <class Rep, class Period, class Condition>
  bool WaitFor(Mutex& mu, const std::chrono::duration<Rep, Period>& timeout, Condition done) REQUIRES(mu) {
    return WaitUntil(mu, std::chrono::steady_clock::now() + timeout, std::move(done));
  }

  // As WaitFor, with the time kept by clock, so tests can move it by hand.
  template <class Rep, class Period, class Condition>
  bool WaitFor(Mutex& mu, base::clock::Clock& clock, const std::chrono::duration<Rep, Period>& timeout,
               Condition done) REQUIRES(mu) NO_THREAD_SAFETY_ANALYSIS {
    std::unique_lock lock(mu.mu_, std::adopt_lock);
    bool held = clock.WaitFor(lock, cv_, timeout, std::move(done));
    lock.release();
    return held;
  }

  void NotifyOne() { cv_.notify_one(); }
  void NotifyAll() { cv_.notify_all(); }

 private:
  std::condition_variable cv_;
};

}  // namespace base::sync
