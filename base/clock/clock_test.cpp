#include "base/clock/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace base::clock {
namespace {

using namespace std::chrono_literals;

TEST(RealClockTest, FollowsTheSystemClocksAndTimesOut) {
  auto before = std::chrono::system_clock::now();
  auto now = Real().Now();
  EXPECT_GE(now, before);
  EXPECT_LE(now, std::chrono::system_clock::now());

  std::mutex mu;
  std::condition_variable cv;
  std::unique_lock lk(mu);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Real().WaitFor(lk, cv, 20ms, [] { return false; }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
  EXPECT_TRUE(Real().WaitUntil(lk, cv, kNever, [] { return true; }));
  EXPECT_TRUE(lk.owns_lock());
}

TEST(RealClockTest, DeadlinesSaturate) {
  struct Case {
    const char* name;
    std::chrono::nanoseconds after;
    bool never;
  };
  const Case cases[] = {
      {"zero is now", 0ns, false},
      {"negative is now", -5s, false},
      {"an hour", 1h, false},
      {"the longest duration", std::chrono::nanoseconds::max(), true},
  };
  for (const auto& c : cases) {
    auto start = Real().Monotonic();
    auto d = Real().DeadlineAfter(c.after);
    EXPECT_EQ(d == kNever, c.never) << c.name;
    if (!c.never) {
      EXPECT_GE(d, start + std::max(c.after, 0ns)) << c.name;
      EXPECT_LE(d, Real().Monotonic() + std::max(c.after, 0ns)) << c.name;
    }
  }
}

TEST(FakeClockTest, TimeMovesOnlyWhenAdvanced) {
  FakeClock fake(WallTime{} + 1000s);
  auto mono = fake.Monotonic();
  EXPECT_EQ(fake.Now(), WallTime{} + 1000s);
  fake.Advance(90s);
  EXPECT_EQ(fake.Now(), WallTime{} + 1090s);
  EXPECT_EQ(fake.Monotonic() - mono, 90s);
}

TEST(FakeClockTest, SleepEndsWhenTheTestAdvancesPastIt) {
  FakeClock fake;
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    fake.SleepFor(1h);
    woke = true;
  });
  fake.AwaitWaiters(1);
  fake.Advance(59min);
  EXPECT_FALSE(woke);
  fake.Advance(1min);
  sleeper.join();
  EXPECT_TRUE(woke);
}

TEST(FakeClockTest, SleepsCanMoveTheTimeThemselves) {
  FakeClock fake;
  fake.SetAdvanceOnSleep(true);
  auto start = fake.Monotonic();
  auto wall = fake.Now();
  fake.SleepFor(100ms);
  fake.SleepFor(200ms);
  fake.SleepUntil(start);  // already past: no move
  EXPECT_EQ(fake.Monotonic() - start, 300ms);
  EXPECT_EQ(fake.Now() - wall, 300ms);
}

TEST(FakeClockTest, WaitTimesOutOnlyAtTheDeadline) {
  FakeClock fake;
  std::mutex mu;
  std::condition_variable cv;
  std::atomic<int> answer{-1};
  std::thread waiter([&] {
    std::unique_lock lk(mu);
    answer = fake.WaitFor(lk, cv, 10min, [] { return false; }) ? 1 : 0;
  });
  fake.AwaitWaiters(1);
  fake.Advance(9min);
  EXPECT_EQ(answer, -1);
  fake.Advance(1min);
  waiter.join();
  EXPECT_EQ(answer, 0);
}

TEST(FakeClockTest, WaitEndsWhenItsConditionHoldsBeforeTheDeadline) {
  FakeClock fake;
  std::mutex mu;
  std::condition_variable cv;
  bool ready = false;
  std::atomic<int> answer{-1};
  std::thread waiter([&] {
    std::unique_lock lk(mu);
    answer = fake.WaitFor(lk, cv, 10min, [&] { return ready; }) ? 1 : 0;
  });
  fake.AwaitWaiters(1);
  {
    std::lock_guard g(mu);
    ready = true;
  }
  cv.notify_all();
  waiter.join();
  EXPECT_EQ(answer, 1);

  // Without a deadline only the condition ends the wait.
  std::thread forever([&] {
    std::unique_lock lk(mu);
    answer = fake.WaitUntil(lk, cv, kNever, [&] { return !ready; }) ? 2 : 0;
  });
  fake.Advance(24h * 365);
  {
    std::lock_guard g(mu);
    ready = false;
  }
  cv.notify_all();
  forever.join();
  EXPECT_EQ(answer, 2);
}

TEST(FakeClockTest, ManyWaitersEachEndAtTheirOwnDeadline) {
  FakeClock fake;
  std::mutex mu;
  std::condition_variable cv;
  std::atomic<int> ended{0};
  std::vector<std::thread> waiters;
  for (int i = 1; i <= 3; ++i) {
    waiters.emplace_back([&, i] {
      std::unique_lock lk(mu);
      if (!fake.WaitFor(lk, cv, i * 1min, [] { return false; })) ++ended;
    });
  }
  fake.AwaitWaiters(3);
  for (int i = 1; i <= 3; ++i) {
    fake.Advance(1min);
    // The others cannot end before their deadlines.
    waiters[i - 1].join();
    EXPECT_EQ(ended, i);
  }
}

TEST(ScopedDefaultTest, InstallsAndRestoresTheDefault) {
  EXPECT_EQ(&Default(), &Real());
  FakeClock outer, inner;
  {
    ScopedDefault a(outer);
    EXPECT_EQ(&Default(), &outer);
    {
      ScopedDefault b(inner);
      EXPECT_EQ(&Default(), &inner);
    }
    EXPECT_EQ(&Default(), &outer);
  }
  EXPECT_EQ(&Default(), &Real());
}

}  // namespace
}  // namespace base::clock
