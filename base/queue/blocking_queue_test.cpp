#include "base/queue/blocking_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace base {
namespace {

TEST(BlockingQueueTest, CapacityBlocksProducerUntilConsumed) {
  BlockingQueue<int> q(1);
  q.Push(1);
  EXPECT_FALSE(q.TryPush(2));
  std::atomic<bool> pushed{false};
  std::thread producer([&] {
    q.Push(2);
    pushed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(pushed);
  EXPECT_EQ(q.Pop(), 1);
  producer.join();
  EXPECT_TRUE(pushed);
  EXPECT_EQ(q.Pop(), 2);
  EXPECT_FALSE(q.PopFor(std::chrono::milliseconds(5)).has_value());
}

TEST(BlockingQueueTest, FifoAcrossThreads) {
  BlockingQueue<int> q(4);
  std::thread producer([&] {
    for (int i = 0; i < 1000; ++i) q.Push(i);
  });
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(q.Pop(), i);
  producer.join();
}

}  // namespace
}  // namespace base
