#include "vytrig/task/orchestrated_tasks.h"

#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "vytrig/testrun/testrun.h"
#include "vytrig/vytserver/config/server_config.h"

namespace vytrig::task {
namespace {

using ::testing::HasSubstr;

class OrchestratedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger::ResetForTesting();
    logger::SetDefaultLogger(std::make_shared<logger::MemorySink>());
    logger::CreateTestSuiteLogger(std::make_shared<logger::MemorySink>());
    conf_->ReportPath = dir_ / "results";
    conf_->TimeoutMultiplier = 1;
    order_ = dir_ / "order";
    script_ = dir_.Write("scripts/run.sh", "#!/bin/sh\necho \"$1\" >> \"" + order_ + "\"\nsleep \"${2:-0}\"\n");
    ::chmod(script_.c_str(), 0755);
  }
  void TearDown() override { logger::ResetForTesting(); }

  // A pool of `devices` devices and the deps of one orchestrated suite run.
  TaskDeps Deps(int devices, std::vector<device::types::GlobalResourceDevice> resources = {}) {
    device::types::DevicePool p;
    p.Id = "pool";
    for (int i = 0; i < devices; ++i) {
      device::types::Device d;
      d.Id = "d" + std::to_string(i);
      d.Conn.Protocol = "no-op";
      p.Devices.push_back(d);
    }
    manager_ = std::make_shared<device::Manager>("", std::vector<device::types::DevicePool>{p}, resources);
    tracker_ = vytserver::testRunTracker::NewTestRunTracker(logger::Default());
    suite_ = std::make_shared<suite::types::Suite>();
    suite_->Id = "S";
    executor::ExecutorOptions eo;
    eo.LoadConfig = [c = conf_]() -> base::Result<config::ConfigPtr> { return c; };
    eo.ReaderGrace = std::chrono::milliseconds(300);
    exec_ = executor::NewExecutor(nullptr, eo);
    junitreporter::ReportInput in;
    in.Suite.Id = "S";
    in.ReportPath = conf_->ReportPath;
    reporter_ = junitreporter::NewReporter(in, nullptr);
    return TaskDeps{"exec", "ts", suite_, exec_, *manager_->GetDevicePool("pool"), manager_,
                    *vytserver::config::NewServerConfig(nullptr, nullptr, tracker_, nullptr, nullptr),
                    vytContext::NewContext(), tracker_, reporter_, logger::Default(), {}};
  }

  suite::types::TestCasePtr Case(const std::string& id, const std::string& sleep = "0") {
    auto tc = std::make_shared<suite::types::TestCase>();
    tc->Id = id;
    tc->GroupId = "G";
    tc->UniqueId = "G_" + id;
    tc->DirPath = dir_ / "scripts";
    tc->Execution.Timeout = 60000;
    tc->Execution.Linux = {"./run.sh", {id, sleep}};
    return tc;
  }

  std::vector<std::string> Order() {
    std::vector<std::string> out;
    std::istringstream in(base::testing::ReadFile(order_));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  base::testing::TempDir dir_;
  config::ConfigPtr conf_ = std::make_shared<config::Config>();
  std::string order_, script_;
  std::shared_ptr<device::Manager> manager_;
  std::shared_ptr<vytserver::testRunTracker::TestRunTracker> tracker_;
  suite::types::SuitePtr suite_;
  executor::ExecutorPtr exec_;
  std::shared_ptr<junitreporter::Reporter> reporter_;
};

TEST_F(OrchestratedTest, GroupRunsItsPhasesInOrderOnAPoolOfOneDevice) {
  auto deps = Deps(1);
  auto g = std::make_shared<suite::types::TestGroup>();
  g->Id = "G";
  g->Before = {Case("groupBefore")};
  g->BeforeEach = {Case("beforeEach")};
  g->AfterEach = {Case("afterEach")};
  g->After = {Case("groupAfter")};
  auto t1 = Case("t1");
  t1->Before = {Case("t1Before")};
  g->TestCases = {t1, Case("t2"), Case("notSelected")};
  auto group = NewGroup(deps, {"t1", "t2", "unknown"}, g, {Case("suiteBeforeEach")}, {Case("suiteAfterEach")},
                        conf_->ReportPath);
  auto runner = NewTaskRunner();
  auto result = runner->Run(group);
  ASSERT_TRUE(result) << result.error().What();
  EXPECT_EQ(Order(), (std::vector<std::string>{"suiteBeforeEach", "groupBefore", "beforeEach", "t1Before", "t1",
                                               "afterEach", "beforeEach", "t2", "afterEach", "groupAfter",
                                               "suiteAfterEach"}));
  EXPECT_EQ(*deps.Context->PeekValue("G"), nlohmann::json({"t1", "t2", "unknown"}));
  auto suiteResult = reporter_->FinalJunitSuiteResult();
  ASSERT_FALSE(suiteResult.Groups.empty());
  // The device is back in the pool.
  EXPECT_TRUE(deps.DevicePool->GetDevice());
}

TEST_F(OrchestratedTest, GroupStringForms) {
  auto deps = Deps(1);
  auto g = std::make_shared<suite::types::TestGroup>();
  g->Id = "G";
  g->TestCases = {Case("a"), Case("b")};
  EXPECT_EQ(NewGroup(deps, {"a", "b"}, g, {}, {}, "")->String(), "- Test Cases:\n  - a\n  - b\n");
  g->Before = {Case("hb")};
  g->BeforeEach = {Case("be")};
  g->After = {Case("ha")};
  EXPECT_EQ(NewGroup(deps, {"a"}, g, {}, {}, "")->String(),
            "- Before:\n  - hb\n  Test Cases:\n  - be\n  - a\n  After:\n  - ha\n");
}

TEST_F(OrchestratedTest, UnmatchableResourcesFailTheTestAndTheGroupGoesOn) {
  auto deps = Deps(1);
  auto g = std::make_shared<suite::types::TestGroup>();
  g->Id = "G";
  auto needy = Case("needy");
  needy->RequiredResources = {{"res", {{"f", "", 1}}}};
  g->TestCases = {needy};
  g->After = {Case("groupAfter")};
  auto runner = NewTaskRunner();
  auto result = runner->Run(NewGroup(deps, {"needy"}, g, {}, {}, conf_->ReportPath));
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error().What(), HasSubstr("resources cannot satisfy the requirement; "));
  EXPECT_EQ(Order(), std::vector<std::string>{"groupAfter"});
  EXPECT_TRUE(deps.DevicePool->GetDevice());  // given back
}

TEST_F(OrchestratedTest, ASecondRunOfATrackedUniqueIdIsRefused) {
  auto deps = Deps(1);
  auto other = testrun::NewTestrun("e", "t", "x", Case("dup"), nullptr, false, {}, *deps.NetworkConfig, nullptr);
  ASSERT_TRUE(tracker_->StoreTestRun("G_dup", other));
  auto runner = NewTaskRunner();
  auto result = runner->Run(NewTest(deps, Case("dup"), {}, {}));
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error().What(), HasSubstr("a test run already exists with unique id 'G_dup'"));
  EXPECT_TRUE(Order().empty());
  auto still = tracker_->GetTestRun("G_dup");
  ASSERT_TRUE(still);
  EXPECT_EQ(still->get(), other.get());
}

TEST_F(OrchestratedTest, CancellingAGroupLetsTheRunningTestEndAndStartsNothingMore) {
  auto deps = Deps(1);
  auto g = std::make_shared<suite::types::TestGroup>();
  g->Id = "G";
  g->TestCases = {Case("slow", "0.5"), Case("next")};
  g->After = {Case("groupAfter")};
  auto group = NewGroup(deps, {"slow", "next"}, g, {}, {}, conf_->ReportPath);
  auto runner = NewTaskRunner();
  ASSERT_TRUE(runner->Submit(group));
  while (Order().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto q = std::make_shared<ResultQueue>(1);
  EXPECT_TRUE(runner->Cancel(group, q));
  auto delivered = q->PopFor(std::chrono::seconds(20));
  ASSERT_TRUE(delivered.has_value());
  (void)runner->Wait(group);
  EXPECT_EQ(Order(), std::vector<std::string>{"slow"});
  for (int i = 0; i < 100 && runner->GetStatus(group).Text != "Cancelled"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(runner->GetStatus(group).Text, "Cancelled");
}

TEST_F(OrchestratedTest, TestStringListsHooksAroundTheCase) {
  auto deps = Deps(1);
  auto tc = Case("t");
  tc->Before = {Case("b")};
  tc->After = {Case("a")};
  EXPECT_EQ(NewTest(deps, tc, {Case("be")}, {Case("ae")})->String(), "be\nb\nt\na\nae");
}

}  // namespace
}  // namespace vytrig::task
