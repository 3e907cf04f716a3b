#include "vytrig/task/runner.h"

#include <condition_variable>
#include <thread>

#include <gtest/gtest.h>

namespace vytrig::task {
namespace {

TEST(JoinErrorsTest, JoinsNonEmptyErrorsWithSemicolons) {
  struct Case {
    const char* name;
    std::vector<TaskResult> in;
    TaskResult want;
  } cases[] = {
      {"none at all", {}, std::nullopt},
      {"only empties", {std::nullopt, base::Error("")}, std::nullopt},
      {"a, empty, b", {base::Error("a"), base::Error(""), base::Error("b")}, base::Error("a; b; ")},
      {"one", {std::nullopt, base::Error("x")}, base::Error("x; ")},
  };
  for (const auto& c : cases) {
    auto got = JoinErrors(c.in);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(got->What(), c.want->What()) << c.name;
    }
  }
}

// Ends when released, with the given result; Cancel releases it.
class LatchTask : public Task_ {
 public:
  explicit LatchTask(TaskResult result) : result_(std::move(result)) {}
  ~LatchTask() override {
    Release();
    if (t_.joinable()) t_.join();
  }
  base::Status Execute(const ResultQueuePtr& q) override {
    t_ = std::thread([this, q] {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [&] { return released_; });
      q->Push(result_);
    });
    return {};
  }
  base::Status Cancel(const ResultQueuePtr& q) override {
    ++cancels;
    q->Push(std::nullopt);
    Release();
    return {};
  }
  std::string String() override { return "latch"; }
  void Release() {
    {
      std::lock_guard lock(mu_);
      released_ = true;
    }
    cv_.notify_all();
  }
  std::atomic<int> cancels{0};

 private:
  TaskResult result_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool released_ = false;
  std::thread t_;
};

TEST(RunnerTest, UnknownTasksAndEmptyLists) {
  auto r = NewTaskRunner();
  EXPECT_TRUE(r->RunAll({}));
  auto t = std::make_shared<LatchTask>(std::nullopt);
  auto w = r->Wait(t);
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().What(), "task not found");
  auto q = std::make_shared<ResultQueue>(1);
  EXPECT_FALSE(r->Cancel(t, q));
  EXPECT_EQ(q->Pop()->What(), "task not found");
  EXPECT_FALSE(r->GetStatus(t).Found);
}

TEST(RunnerTest, EveryWaiterSeesTheSameEnd) {
  auto r = NewTaskRunner();
  auto t = std::make_shared<LatchTask>(base::Error("broke"));
  ASSERT_TRUE(r->Submit(t));
  EXPECT_EQ(r->GetStatus(t).Text, "Running");
  std::vector<std::string> seen(2);
  std::thread w1([&] { seen[0] = r->Wait(t).error().What(); });
  std::thread w2([&] { seen[1] = r->Wait(t).error().What(); });
  t->Release();
  w1.join();
  w2.join();
  EXPECT_EQ(seen, (std::vector<std::string>{"broke", "broke"}));
  EXPECT_EQ(r->Wait(t).error().What(), "broke");  // after the end too
  auto st = r->GetStatus(t);
  EXPECT_EQ(st.Text, "Error");
  EXPECT_EQ(st.Err->What(), "broke");
}

TEST(RunnerTest, CancelOfAnEndedTaskDeliversNoneAndKeepsItsStatus) {
  auto r = NewTaskRunner();
  auto t = std::make_shared<LatchTask>(std::nullopt);
  t->Release();
  ASSERT_TRUE(r->Run(t));
  auto q = std::make_shared<ResultQueue>(1);
  EXPECT_TRUE(r->Cancel(t, q));
  EXPECT_FALSE(q->Pop().has_value());
  EXPECT_EQ(t->cancels.load(), 0);
  EXPECT_EQ(r->GetStatus(t).Text, "Done");
}

TEST(RunnerTest, CancelAllCancelsRunningTasksAndMarksThemCancelled) {
  auto r = NewTaskRunner();
  auto a = std::make_shared<LatchTask>(std::nullopt);
  auto b = std::make_shared<LatchTask>(std::nullopt);
  ASSERT_TRUE(r->Submit(a));
  ASSERT_TRUE(r->Submit(b));
  auto q = std::make_shared<ResultQueue>(1);
  EXPECT_TRUE(r->CancelAll(q));
  EXPECT_FALSE(q->Pop().has_value());
  EXPECT_TRUE(r->Wait(a));
  EXPECT_EQ(a->cancels.load(), 1);
  EXPECT_EQ(b->cancels.load(), 1);
  for (int i = 0; i < 100 && r->GetStatus(b).Text != "Cancelled"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(r->GetStatus(b).Text, "Cancelled");
}

}  // namespace
}  // namespace vytrig::task
