#include "kez-sdk/internal/sync/singleflight/singleflight.h"

#include <gtest/gtest.h>

#include <atomic>

namespace kez::internal::sync::singleflight {
namespace {

// A function that blocks until released, counting its runs.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  bool open = false;
  std::atomic<int> runs{0};
  std::atomic<int> entered{0};
  Fn Make(int value) {
    return [this, value]() -> std::pair<std::any, kezerr::Err> {
      runs++;
      entered++;
      std::unique_lock<std::mutex> lk(mu);
      cv.wait(lk, [&] { return open; });
      return {value, nullptr};
    };
  }
  void Open() {
    std::lock_guard<std::mutex> g(mu);
    open = true;
    cv.notify_all();
  }
  void WaitEntered(int n) {
    while (entered < n) std::this_thread::yield();
  }
};

TEST(SingleFlight, ConcurrentDoChanShareOneRun) {
  Group g;
  Gate gate;
  auto a = g.DoChan("k", gate.Make(7));
  gate.WaitEntered(1);
  auto b = g.DoChan("k", gate.Make(8));
  gate.Open();
  auto ra = a->Receive();
  auto rb = b->Receive();
  EXPECT_EQ(gate.runs, 1);
  EXPECT_EQ(std::any_cast<int>(ra.Val), 7);
  EXPECT_EQ(std::any_cast<int>(rb.Val), 7);
  EXPECT_TRUE(ra.Shared);
  EXPECT_TRUE(rb.Shared);
}

TEST(SingleFlight, SingleRequestIsNotSharedAndLaterRequestRunsAgain) {
  Group g;
  int runs = 0;
  auto fn = [&]() -> std::pair<std::any, kezerr::Err> { return {++runs, kezerr::Plain("e")}; };
  auto r = g.DoChan("k", fn)->Receive();
  EXPECT_FALSE(r.Shared);
  EXPECT_EQ(r.Err->What(), "e");
  auto [v, err, shared] = g.Do("k", fn);
  EXPECT_EQ(std::any_cast<int>(v), 2);
  EXPECT_FALSE(shared);
}

TEST(SingleFlight, DifferentKeysRunConcurrently) {
  Group g;
  Gate gate;
  auto a = g.DoChan("a", gate.Make(1));
  auto b = g.DoChan("b", gate.Make(2));
  gate.WaitEntered(2);  // both are running at once
  gate.Open();
  EXPECT_EQ(std::any_cast<int>(a->Receive().Val), 1);
  EXPECT_EQ(std::any_cast<int>(b->Receive().Val), 2);
}

TEST(SingleFlight, ForgetStartsASecondRunWithItsOwnResult) {
  Group g;
  Gate first, second;
  auto a = g.DoChan("k", first.Make(1));
  first.WaitEntered(1);
  g.Forget("k");
  auto b = g.DoChan("k", second.Make(2));
  second.WaitEntered(1);
  second.Open();
  EXPECT_EQ(std::any_cast<int>(b->Receive().Val), 2);
  first.Open();
  EXPECT_EQ(std::any_cast<int>(a->Receive().Val), 1);
}

}  // namespace
}  // namespace kez::internal::sync::singleflight
