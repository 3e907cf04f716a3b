#include "base/threadset/thread_set.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace base {
namespace {

// A gate the spawned threads wait at until the test opens it.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  bool open = false;
  void Wait() {
    std::unique_lock lk(mu);
    cv.wait(lk, [&] { return open; });
  }
  void Open() {
    {
      std::lock_guard g(mu);
      open = true;
    }
    cv.notify_all();
  }
};

TEST(ThreadSetTest, JoinAllWaitsForEveryThread) {
  std::atomic<int> done{0};
  Gate gate;
  ThreadSet set;
  for (int i = 0; i < 8; ++i) {
    set.Spawn([&] {
      gate.Wait();
      ++done;
    });
  }
  EXPECT_EQ(done, 0);
  gate.Open();
  set.JoinAll();
  EXPECT_EQ(done, 8);
}

TEST(ThreadSetTest, ThreadsSpawnedDuringJoinAllAreJoinedToo) {
  std::atomic<int> done{0};
  ThreadSet set;
  set.Spawn([&] {
    // A thread may start another of the same set (a run starting its
    // follow-up): JoinAll must not return before that one has ended.
    set.Spawn([&] { ++done; });
    ++done;
  });
  set.JoinAll();
  EXPECT_EQ(done, 2);
}

TEST(ThreadSetTest, TheDestructorJoinsEveryThread) {
  std::atomic<int> done{0};
  {
    ThreadSet set;
    for (int i = 0; i < 100; ++i) set.Spawn([&] { ++done; });
  }
  EXPECT_EQ(done, 100);
}

}  // namespace
}  // namespace base
