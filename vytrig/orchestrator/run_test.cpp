// An orchestrated suite run over real test-case processes: hooks around the
// waves, groups of one wave at the same time, dependents of a failed group
// held back, feature verdicts and the reports.
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "vytrig/logger/logger.h"
#include "vytrig/orchestrator/test_orchestrator.h"
#include "vytrig/vytserver/config/server_config.h"

namespace vytrig::orchestrator {
namespace {

using ::testing::HasSubstr;

// $1 the case id, appended to the order file; $2 "pass" or "fail", written
// as the case's result file into its artifacts folder ($3); $4 (when given)
// a marker this case writes and $5 the marker it then waits for, at most 10
// seconds, failing without it.
constexpr const char* kScript = R"SH(#!/bin/sh
echo "$1" >> "$ORDER_FILE"
verdict="$2"
if [ -n "$4" ]; then
  touch "$MARKERS/$4"
  i=0
  while [ ! -e "$MARKERS/$5" ]; do
    i=$((i + 1))
    if [ "$i" -gt 200 ]; then verdict=fail; break; fi
    sleep 0.05
  done
fi
failures=0
body=""
if [ "$verdict" = fail ]; then failures=1; body='<failure type="check">did not pass</failure>'; fi
cat > "$3/result.xml" <<XML
<testsuites><testsuite name="g" tests="1" failures="$failures" errors="0"><testcase name="$1">$body</testcase></testsuite></testsuites>
XML
)SH";

class FakeEarlyExit : public scheduler::EarlyExitManager {
 public:
  void CleanUpAndExit(const std::string& reason, const std::string& message) override {
    std::lock_guard g(mu_);
    calls_.push_back(reason + "|" + message);
  }
  std::vector<std::string> Calls() {
    std::lock_guard g(mu_);
    return calls_;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> calls_;
};

class OrchestratorRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger::ResetForTesting();
    log_ = std::make_shared<logger::MemorySink>();
    logger::SetDefaultLogger(log_);
    logger::CreateTestSuiteLogger(std::make_shared<logger::MemorySink>());
    conf_->ReportPath = dir_ / "results";
    conf_->TimeoutMultiplier = 1;
    conf_->Version = std::make_shared<config::BuildVersion>(config::BuildVersion{"4", "9", "0"});
    std::filesystem::create_directories(dir_ / "markers");
    dir_.Write("suite/run.sh", kScript);
    ::chmod((dir_ / "suite/run.sh").c_str(), 0755);
    env_ = {{"ORDER_FILE", dir_ / "order"}, {"MARKERS", dir_ / "markers"}};
  }
  void TearDown() override { logger::ResetForTesting(); }

  suite::types::TestCasePtr Case(const std::string& group, const std::string& id, bool pass,
                                 std::vector<std::string> markers = {}) {
    auto tc = std::make_shared<suite::types::TestCase>();
    tc->Id = id;
    tc->GroupId = group;
    tc->UniqueId = group + "_" + id;
    tc->DirPath = dir_ / "suite";
    tc->Execution.Timeout = 60000;
    std::vector<std::string> args{id, pass ? "pass" : "fail", "{{testData.testArtifactsPath}}"};
    args.insert(args.end(), markers.begin(), markers.end());
    tc->Execution.Linux = {"./run.sh", args};
    return tc;
  }

  suite::types::TestGroupPtr Group(const std::string& id, suite::types::TestCaseList cases) {
    auto g = std::make_shared<suite::types::TestGroup>();
    g->Id = id;
    g->TestCases = std::move(cases);
    return g;
  }

  // A pool of two devices; A and B meet through their markers, so they only
  // pass when they run at the same time. B fails; D waits for B.
  void MakeSuite() {
    suite_->Id = "S";
    suite_->Version = "1.0.0";
    suite_->AbsPath = dir_ / "suite";
    for (const auto& [k, v] : env_) suite_->EnvironmentVariables.push_back({k, v});
    suite_->Before = {Case("", "setup", true)};
    suite_->After = {Case("", "teardown", true)};
    suite_->Groups = {Group("A", {Case("A", "a1", true, {"a", "b"})}), Group("B", {Case("B", "b1", false, {"b", "a"})}),
                      Group("C", {Case("C", "c1", true), Case("C", "c2", true)}), Group("D", {Case("D", "d1", true)})};
  }

  RunArgs Args(std::vector<std::string> notes) {
    device::types::DevicePool p;
    p.Id = "pool";
    for (const char* id : {"d0", "d1"}) {
      device::types::Device d;
      d.Id = id;
      p.Devices.push_back(d);
    }
    auto manager = std::make_shared<device::Manager>("", std::vector<device::types::DevicePool>{p},
                                                     std::vector<device::types::GlobalResourceDevice>{});
    auto tracker = vytserver::testRunTracker::NewTestRunTracker(logger::Default());
    executor::ExecutorOptions eo;
    eo.LoadConfig = [c = conf_]() -> base::Result<config::ConfigPtr> { return c; };
    eo.ReaderGrace = std::chrono::milliseconds(300);
    junitreporter::ReportInput in;
    in.ExecutionId = "exec";
    in.ExecTimestamp = "ts";
    in.Suite = {suite_->Id, "Suite", suite_->Version, suite_->AbsPath, false};
    in.ReportPath = conf_->ReportPath;
    in.QualificationRun = true;
    RunArgs a;
    a.ExecutionId = "exec";
    a.ExecTimestamp = "ts";
    a.UserData = {{"board", "esp"}};
    a.Config = conf_;
    a.Suite = suite_;
    a.DevicePool = *manager->GetDevicePool("pool");
    a.DeviceManager = manager;
    a.TaskRunner = task::NewTaskRunner();
    a.Executor = executor::NewExecutor(nullptr, eo);
    a.TestRunTracker = tracker;
    a.ServerConfig = *vytserver::config::NewServerConfig(nullptr, nullptr, tracker, nullptr, nullptr);
    a.Reporter = junitreporter::NewReporter(in, nullptr);
    a.QualificationRun = true;
    a.LogMessages = std::move(notes);
    a.Console = &console_;
    return a;
  }

  std::vector<std::string> Order() {
    std::vector<std::string> out;
    std::istringstream in(base::testing::ReadFile(dir_ / "order"));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  base::testing::TempDir dir_;
  std::shared_ptr<logger::MemorySink> log_;
  config::ConfigPtr conf_ = std::make_shared<config::Config>();
  std::vector<std::pair<std::string, std::string>> env_;
  suite::types::SuitePtr suite_ = std::make_shared<suite::types::Suite>();
  std::ostringstream console_;
};

constexpr const char* kMachine = R"(Order:
  - [A, C]
  - [B, D]
Features:
  - {Name: fromA, IsRequired: true, Tests: [{GroupId: A}]}
  - {Name: fromD, IsRequired: true, Tests: [{GroupId: D}]}
  - {Name: optionalC, IsRequired: false, Tests: [{GroupId: C, CaseIds: [c2]}]}
  - {Name: oneOfBD, IsRequired: false, OneOfTests: [{GroupId: B}, {GroupId: D}]}
  - {Name: free, IsRequired: true}
  - {Name: never, IsRequired: true, Condition: "'{{userData.board}}' == 'nrf'"}
)";

TEST_F(OrchestratorRunTest, WavesHooksFeaturesAndReports) {
  MakeSuite();
  auto machine = ParseConfig(kMachine);
  ASSERT_TRUE(machine) << machine.error().What();
  TestOrchestrator o(*machine);
  PrepareArgs prep;
  prep.Userdata = {{"board", "esp"}};
  prep.Config = conf_;
  prep.Groups = suite_->Groups;
  prep.QualificationRun = true;
  auto args = Args({});
  prep.DevicePool = args.DevicePool;
  auto [notes, prepared] = o.Prepare(prep);
  ASSERT_TRUE(prepared) << prepared.error().What();
  args.LogMessages = notes;

  auto st = o.Run(args);
  ASSERT_TRUE(st) << st.error().What();

  auto order = Order();
  ASSERT_GE(order.size(), 5u) << log_->Text();
  EXPECT_EQ(order.front(), "setup");
  EXPECT_EQ(order.back(), "teardown");
  EXPECT_THAT(order, ::testing::UnorderedElementsAre("setup", "a1", "b1", "c1", "c2", "teardown"));
  auto at = [&](const std::string& id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
  EXPECT_LT(at("a1"), at("c1"));
  EXPECT_LT(at("b1"), at("c1"));  // C is in the second wave

  auto a = args.Reporter->GetJUnitGroupResult("A");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Failures + a->Errors, 0) << "A and B must run at the same time to meet";
  auto b = args.Reporter->GetJUnitGroupResult("B");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Failures + b->Errors, 1);
  EXPECT_FALSE(args.Reporter->GetJUnitGroupResult("D")) << "a group held back is not reported";

  auto features = args.Reporter->GetProductFeatures();
  ASSERT_TRUE(features);
  std::vector<std::string> got;
  for (const auto& f : features->Feature) got.push_back(f.Name + "=" + f.Value + "/" + f.Type);
  EXPECT_EQ(got, (std::vector<std::string>{"fromA=supported/required", "fromD=not-supported/required",
                                           "optionalC=not-supported/optional", "oneOfBD=not-supported/optional",
                                           "free=supported/required"}));
  std::map<std::string, std::pair<bool, bool>> verdicts;  // name -> supported, tested
  for (const auto& f : o.Features()) verdicts[f.Name] = {f.IsSupported, f.IsTested};
  EXPECT_EQ(verdicts["fromA"], std::make_pair(true, true));
  EXPECT_EQ(verdicts["fromD"], std::make_pair(false, false));
  EXPECT_EQ(verdicts["optionalC"], std::make_pair(true, true));  // reported unsupported: a required one failed
  EXPECT_EQ(verdicts["oneOfBD"], std::make_pair(false, true));
  EXPECT_EQ(verdicts["free"], std::make_pair(true, true));

  EXPECT_TRUE(std::filesystem::exists(conf_->ReportPath + "/ts/S_Report.xml"));
  EXPECT_EQ(console_.str(), "\nNote: \n\n");
  EXPECT_THAT(log_->Text(), HasSubstr("Test Summary"));
  // The run's user data reached the test cases through the suite record.
  EXPECT_EQ(suite_->UserData, nlohmann::json({{"board", "esp"}}));
}

TEST_F(OrchestratorRunTest, StopOnFirstFailureStopsTheRunOnce) {
  MakeSuite();
  suite_->Groups = {Group("B", {Case("B", "b1", false)}), Group("C", {Case("C", "c1", false), Case("C", "c2", true)})};
  auto o = std::make_unique<TestOrchestrator>(Config{});  // no order: one wave
  PrepareArgs prep;
  prep.Config = conf_;
  prep.Groups = suite_->Groups;
  auto args = Args({});
  prep.DevicePool = args.DevicePool;
  auto [notes, prepared] = o->Prepare(prep);
  ASSERT_TRUE(prepared) << prepared.error().What();
  auto exit = std::make_shared<FakeEarlyExit>();
  args.StopOnFirstFailure = true;
  args.EarlyExit = exit;
  args.QualificationRun = false;
  args.LogMessages = notes;
  ASSERT_TRUE(o->Run(args));
  o.reset();  // joins the thread that ran the early exit
  auto calls = exit->Calls();
  ASSERT_EQ(calls.size(), 1u) << "two failures, one early exit";
  EXPECT_THAT(calls[0], HasSubstr("Stopped On First Failure|\nVYT stopped tests execution"));
  EXPECT_THAT(calls[0], ::testing::ContainsRegex("Test case failed: (b1|c1)\nPath to Test Execution Logs: " +
                                                  conf_->ReportPath + "/ts/logs/(B__b1|C__c1).log"));
  // The after hook came once the executor had been stopped: it never ran.
  auto order = Order();
  EXPECT_EQ(std::count(order.begin(), order.end(), "teardown"), 0);
  EXPECT_EQ(std::count(order.begin(), order.end(), "setup"), 1);
}

}  // namespace
}  // namespace vytrig::orchestrator
