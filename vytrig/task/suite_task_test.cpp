#include "vytrig/task/suite_task.h"

#include <signal.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "base/clock/clock.h"
#include "base/process/process.h"
#include "vytrig/task/task_manager.h"
#include "vytrig/vytserver/config/server_config.h"

namespace vytrig::task {
namespace {

suite::types::SuitePtr TwoGroups() {
  auto s = std::make_shared<suite::types::Suite>();
  s->Id = "S";
  s->Version = "2.1.0";
  for (std::string g : {"A", "B"}) {
    auto grp = std::make_shared<suite::types::TestGroup>();
    grp->Id = g;
    for (std::string c : {"1", "2"}) {
      auto tc = std::make_shared<suite::types::TestCase>();
      tc->Id = g + c;
      grp->TestCases.push_back(tc);
    }
    s->Groups.push_back(grp);
  }
  return s;
}

class SuiteTaskTest : public ::testing::Test {
 protected:
  std::shared_ptr<StartSuiteTask> Make(std::vector<filter::TestFilterPtr> filters, std::vector<std::string> skip) {
    config::Config conf;
    conf.ReportPath = "/reports";
    auto pool = std::make_shared<device::types::DevicePool>();
    pool->Id = "p";
    return NewStartSuiteTask("e", "ts", pool, suite_, nullptr, conf, false, std::move(filters), std::move(skip));
  }
  testrun::TestrunPtr Run(const std::string& caseId) {
    auto tc = std::make_shared<suite::types::TestCase>();
    tc->Id = caseId;
    return testrun::NewTestrun("e", "ts", "t", tc, nullptr, false, {}, *network_, nullptr);
  }
  suite::types::SuitePtr suite_ = TwoGroups();
  std::shared_ptr<vytserver::config::ServerConfig> network_ =
      *vytserver::config::NewServerConfig(nullptr, nullptr, nullptr, nullptr, nullptr);
};

TEST_F(SuiteTaskTest, SelectionOrderCopiesAndCount) {
  struct Case {
    const char* name;
    std::vector<filter::TestFilterPtr> filters;
    std::vector<std::string> skip;
    std::vector<std::string> selected;
    bool completeAtOnce;
  } cases[] = {
      {"no filters", {}, {}, {"A1", "A2", "B1", "B2"}, false},
      {"group A, skip in B", {filter::NewGroupFilter({"A"})}, {"B1"}, {"A1", "A2"}, false},
      {"all filters must accept", {filter::NewGroupFilter({"A"}), filter::NewTestCaseFilter({"A2", "B2"})}, {}, {"A2"},
       false},
      {"everything skipped", {filter::NewGroupFilter({"B"})}, {"B1", "B2"}, {"B1", "B2"}, true},
      {"nothing selected", {filter::NewTestCaseFilter({"zz"})}, {}, {}, true},
  };
  for (const auto& c : cases) {
    auto t = Make(c.filters, c.skip);
    std::vector<std::string> got;
    for (const auto& tc : t->TestCases()) got.push_back(tc->Id);
    EXPECT_EQ(got, c.selected) << c.name;
    EXPECT_EQ(t->CompletionNotifier()->TryPop().has_value(), c.completeAtOnce) << c.name;
  }
  auto t = Make({}, {});
  const auto& first = t->TestCases()[2];
  EXPECT_EQ(first->SuiteId, "S");
  EXPECT_EQ(first->SuiteVersion, "2.1.0");
  EXPECT_EQ(first->GroupId, "B");
  EXPECT_EQ(first->ReportPath, "/reports");
  EXPECT_NE(first.get(), suite_->Groups[1]->TestCases[0].get());  // a copy
  EXPECT_EQ(suite_->Groups[1]->TestCases[0]->ReportPath, "/reports");  // set in place too
  EXPECT_EQ(t->PoolId(), "p");
}

TEST_F(SuiteTaskTest, CompletesWhenTheLastCountedRunEnds) {
  auto t = Make({filter::NewGroupFilter({"A"})}, {"B1"});
  auto r1 = Run("A1");
  t->AddTestRun(r1);
  t->AddResult(r1);
  EXPECT_FALSE(t->CompletionNotifier()->TryPop().has_value());
  auto r2 = Run("A2");
  t->AddTestRun(r2);
  t->AddResult(r2);
  EXPECT_EQ(t->CompletionNotifier()->PopFor(std::chrono::seconds(1)), 0);
  EXPECT_EQ(t->TestRuns().size(), 2u);
}

TEST_F(SuiteTaskTest, CancelWaitsForEndedProcessesAndKillsOverdueOnes) {
  auto t = Make({}, {});
  auto idle = Run("idle");
  t->AddTestRun(idle);
  EXPECT_TRUE(t->Cancel(std::chrono::seconds(5)));
  EXPECT_TRUE(t->IsCanceled());
  EXPECT_FALSE(t->IsCompleted());

  base::process::SpawnOptions so;
  so.Program = "/bin/sleep";
  so.Args = {"60"};
  auto proc = base::process::Process::Spawn(so);
  ASSERT_TRUE(proc);
  auto busy = Run("busy");
  busy->SetPID((*proc)->Pid());
  auto t2 = Make({}, {});
  t2->AddTestRun(busy);
  base::clock::FakeClock clock;
  base::clock::ScopedDefault useClock(clock);
  std::thread canceller([&] { EXPECT_TRUE(t2->Cancel(std::chrono::minutes(5))); });
  clock.AwaitWaiters(1);
  clock.Advance(std::chrono::minutes(5) - std::chrono::nanoseconds(1));
  // Not yet at the limit: the process is left alone.
  EXPECT_FALSE((*proc)->WaitFor(std::chrono::milliseconds(20)).has_value());
  clock.Advance(std::chrono::nanoseconds(1));
  canceller.join();
  auto st = (*proc)->WaitFor(std::chrono::seconds(5));
  ASSERT_TRUE(st.has_value());
  EXPECT_FALSE(st->Exited);
  EXPECT_EQ(st->Signal, SIGKILL);
}

TEST_F(SuiteTaskTest, CancelDoesNotKillAProcessThatEndsInTime) {
  auto run = Run("quick");
  run->SetPID(999999);  // never signalled: PID goes back to 0 first
  auto t = Make({}, {});
  t->AddTestRun(run);
  // Time stands still: only the process's end can release the cancel.
  base::clock::FakeClock clock;
  base::clock::ScopedDefault useClock(clock);
  std::thread canceller([&] { EXPECT_TRUE(t->Cancel(std::chrono::seconds(10))); });
  clock.AwaitWaiters(1);
  run->SetPID(0);
  canceller.join();
}

TEST_F(SuiteTaskTest, TaskManagerStoresSearchesAndCancels) {
  auto mgr = NewTaskManager();
  EXPECT_TRUE(mgr->CancelTasks(std::chrono::seconds(1)));
  auto s = mgr->SearchTask("nope");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().What(), "taskId not exist");
  auto a = Make({}, {});
  mgr->PutTask(a);
  EXPECT_EQ(mgr->SearchTask(a->TaskId())->get(), a.get());
  EXPECT_TRUE(mgr->CancelTasks(std::chrono::seconds(1)));
  EXPECT_TRUE(a->IsCanceled());
}

}  // namespace
}  // namespace vytrig::task
