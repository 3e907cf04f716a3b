#include "vytrig/vytserver/testRunTracker/test_run_tracker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "vytrig/vytserver/testsupport/fakes.h"

namespace vytrig::vytserver::testRunTracker {
namespace {

using testsupport::FakeTestRun;
using testsupport::MemoryContext;

TestRunPtr MakeRun(const std::string& id) {
  runtypes::TestCaseInfo info;
  info.UniqueId = id;
  return std::make_shared<FakeTestRun>(info, "/tmp", std::make_shared<MemoryContext>());
}

class TrackerTest : public ::testing::Test {
 protected:
  std::shared_ptr<logger::MemorySink> sink_ = std::make_shared<logger::MemorySink>();
  std::shared_ptr<TestRunTracker> tracker_ =
      NewTestRunTracker(std::make_shared<logger::Logger>("vyt_server.log", sink_, logger::Level::Debug));
};

TEST_F(TrackerTest, StoreGetDeleteWithoutHooks) {
  auto run = MakeRun("g_a");
  ASSERT_TRUE(tracker_->StoreTestRun("g_a", run).has_value());
  auto got = tracker_->GetTestRun("g_a");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->get(), run.get());
  auto twice = tracker_->StoreTestRun("g_a", MakeRun("g_a"));
  ASSERT_FALSE(twice.has_value());
  EXPECT_EQ(twice.error().What(), "a test run already exists with unique id 'g_a'");
  EXPECT_EQ(tracker_->GetTestRun("g_a")->get(), run.get()) << "the first run stays";
  ASSERT_TRUE(tracker_->DeleteTestRun("g_a").has_value());
  auto gone = tracker_->GetTestRun("g_a");
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error().What(), "there is no stored test run with unique id 'g_a'");
  EXPECT_NE(sink_->Text().find("there is no stored test run with unique id 'g_a'"), std::string::npos);
}

TEST_F(TrackerTest, DeletingAnUnknownIdFailsWithoutLogging) {
  auto r = tracker_->DeleteTestRun("never");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().What(), "there is no stored test run with unique id 'never'");
  EXPECT_EQ(sink_->Text(), "");
}

TEST_F(TrackerTest, HooksRunInOrderAndTheirErrorsDecide) {
  std::vector<std::string> calls;
  tracker_->RegisterTestRunStartHook([&](const std::string& id) -> base::Status {
    calls.push_back("start1 " + id);
    return base::Fail("cannot connect");
  }, false);
  tracker_->RegisterTestRunStartHook([&](const std::string& id) -> base::Status {
    calls.push_back("start2 " + id);
    return {};
  }, false);
  tracker_->RegisterTestRunEndHook([&](const std::string& id) -> base::Status {
    calls.push_back("end-suppressed " + id);
    return base::Fail("cannot disconnect");
  }, true);
  tracker_->RegisterTestRunEndHook([&](const std::string& id) -> base::Status {
    calls.push_back("end2 " + id);
    return {};
  }, false);

  auto stored = tracker_->StoreTestRun("g_b", MakeRun("g_b"));
  ASSERT_FALSE(stored.has_value());
  EXPECT_EQ(stored.error().What(), "cannot connect");
  EXPECT_TRUE(tracker_->GetTestRun("g_b").has_value()) << "a failed start hook leaves the run stored";

  ASSERT_TRUE(tracker_->DeleteTestRun("g_b").has_value());
  EXPECT_FALSE(tracker_->GetTestRun("g_b").has_value());
  EXPECT_EQ(calls, (std::vector<std::string>{"start1 g_b", "end-suppressed g_b", "end2 g_b"}));
  EXPECT_NE(sink_->Text().find("cannot disconnect"), std::string::npos);
}

TEST_F(TrackerTest, FailingEndHookKeepsTheRun) {
  tracker_->RegisterTestRunEndHook([](const std::string&) -> base::Status { return base::Fail("busy"); }, false);
  ASSERT_TRUE(tracker_->StoreTestRun("g_c", MakeRun("g_c")).has_value());
  auto d = tracker_->DeleteTestRun("g_c");
  ASSERT_FALSE(d.has_value());
  EXPECT_EQ(d.error().What(), "busy");
  EXPECT_TRUE(tracker_->GetTestRun("g_c").has_value());
}

TEST_F(TrackerTest, StopFlagIsOneWay) {
  EXPECT_FALSE(tracker_->ShouldAllTestRunsStop());
  tracker_->SetShouldAllTestRunsStop();
  EXPECT_TRUE(tracker_->ShouldAllTestRunsStop());
  tracker_->SetShouldAllTestRunsStop();
  EXPECT_TRUE(tracker_->ShouldAllTestRunsStop());
}

TEST_F(TrackerTest, ConcurrentStoresOfOneIdLetExactlyOneWin) {
  std::atomic<int> wins{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([&] {
      if (tracker_->StoreTestRun("same", MakeRun("same"))) ++wins;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wins.load(), 1);
}

}  // namespace
}  // namespace vytrig::vytserver::testRunTracker
