#include "base/sync/mutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace base::sync {
namespace {

using namespace std::chrono_literals;

struct Flag {
  Mutex mu;
  CondVar cv;
  bool set GUARDED_BY(mu) = false;

  void Set() {
    MutexLock lock(mu);
    set = true;
    cv.NotifyAll();
  }
};

TEST(MutexLock, UnlockLetsAnotherThreadInAndLockTakesItBack) {
  Mutex mu;
  MutexLock lock(mu);
  lock.Unlock();
  std::thread other([&] { EXPECT_TRUE(mu.TryLock()); mu.Unlock(); });
  other.join();
  lock.Lock();
  std::thread blocked([&] { EXPECT_FALSE(mu.TryLock()); });
  blocked.join();
}

TEST(MutexLock, DestructorReleasesOnlyWhatIsHeld) {
  Mutex mu;
  {
    MutexLock lock(mu);
    lock.Unlock();
  }
  ASSERT_TRUE(mu.TryLock());
  mu.Unlock();
}

TEST(CondVar, WaitReturnsOnceTheConditionHolds) {
  Flag f;
  std::thread setter([&] { f.Set(); });
  {
    MutexLock lock(f.mu);
    f.cv.Wait(f.mu, [&]() REQUIRES(f.mu) { return f.set; });
    EXPECT_TRUE(f.set);
  }
  setter.join();
}

TEST(CondVar, WaitUntilAnswersTheConditionAtTheDeadline) {
  Flag f;
  MutexLock lock(f.mu);
  EXPECT_FALSE(f.cv.WaitUntil(f.mu, std::chrono::steady_clock::now() + 1ms, [&]() REQUIRES(f.mu) { return f.set; }));
  EXPECT_FALSE(f.cv.WaitFor(f.mu, 0ms, [&]() REQUIRES(f.mu) { return f.set; }));
  f.set = true;
  // A condition that already holds is answered without waiting, even past the deadline.
  EXPECT_TRUE(f.cv.WaitUntil(f.mu, std::chrono::steady_clock::now() - 1h, [&]() REQUIRES(f.mu) { return f.set; }));
}

TEST(CondVar, WaitForWakesOnTheNotification) {
  Flag f;
  std::thread setter([&] { f.Set(); });
  {
    MutexLock lock(f.mu);
    EXPECT_TRUE(f.cv.WaitFor(f.mu, 1h, [&]() REQUIRES(f.mu) { return f.set; }));
  }
  setter.join();
}

TEST(SharedMutex, ReadersShareAndExcludeAWriter) {
  SharedMutex mu;
  {
    ReaderLock reader(mu);
    std::thread other([&] {
      EXPECT_TRUE(mu.TryLockShared());
      mu.UnlockShared();
      EXPECT_FALSE(mu.TryLock());
    });
    other.join();
  }
  {
    WriterLock writer(mu);
    std::thread other([&] { EXPECT_FALSE(mu.TryLockShared()); });
    other.join();
  }
  ASSERT_TRUE(mu.TryLock());
  mu.Unlock();
}

}  // namespace
}  // namespace base::sync
