#include "vytrig/scheduler/scheduler.h"

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <algorithm>

#include <gtest/gtest.h>

#include "base/clock/clock.h"
#include "base/testing/process_alive.h"
#include "vytrig/scheduler/scheduler_fixture.h"

namespace vytrig::scheduler {
namespace {

using testing::Surroundings;
using testrun::ExecutionResult;
using ::testing::HasSubstr;

using base::testing::ProcessAlive;

std::vector<ExecutionResult> Verdicts(task::StartSuiteTask& t) {
  std::vector<ExecutionResult> out;
  for (const auto& r : t.TestRuns()) out.push_back(r->Report() ? r->Report()->Result : ExecutionResult::Skipped);
  return out;
}

device::types::GlobalResourceDevice Resource(const std::string& id, const std::string& feature, int64_t slots) {
  device::types::GlobalResourceDevice d;
  d.Id = id;
  auto f = std::make_shared<device::types::GlobalResourceFeature>(feature, "", slots);
  d.Features.push_back(f);
  d.FeaturesMap[feature] = f;
  return d;
}

suite::types::RequiredResource Needs(const std::string& name, const std::string& feature, int64_t slots) {
  return {name, {{feature, "", slots}}};
}

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override { logger::ResetForTesting(); }
  void TearDown() override { logger::ResetForTesting(); }
};

TEST_F(SchedulerTest, RunsRealProcessesAndCompletesTheTask) {
  Surroundings s({{"pool", 1}});
  std::string pass = s.Script("pass", "exit 0");
  std::string fail = s.Script("fail", "exit 1");
  auto noDut = Surroundings::Case("nodut", pass);
  noDut->RequiresDUT = false;
  auto t = s.Task("pool", Surroundings::Suite("g", {Surroundings::Case("a", pass), Surroundings::Case("b", fail),
                                                    Surroundings::Case("skipped", pass), noDut}),
                  false, {"skipped"});
  s.sched->ScheduleTask(t);
  auto runs = t->TestRuns();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0]->TestCaseRecord->Id, "a");
  EXPECT_EQ(runs[1]->TestCaseRecord->Id, "b");
  EXPECT_EQ(runs[2]->TestCaseRecord->Id, "nodut");
  EXPECT_EQ(Verdicts(*t),
            (std::vector<ExecutionResult>{ExecutionResult::Passed, ExecutionResult::ExecutionError,
                                          ExecutionResult::Passed}));
  ASSERT_TRUE(runs[0]->Device.has_value());
  EXPECT_EQ(runs[0]->Device->Id, "pool-d0");
  EXPECT_FALSE(runs[2]->Device.has_value());
  for (const auto& r : runs) {
    EXPECT_EQ(r->DevicePool->Id, "pool");
    EXPECT_FALSE(s.tracker->GetTestRun(r->TestCaseRecord->UniqueId).has_value());
  }
  EXPECT_TRUE(s.earlyExit->Calls().empty());
}

TEST_F(SchedulerTest, AllSkippedTaskCompletesAtOnce) {
  Surroundings s({{"pool", 1}});
  auto t = s.Task("pool", Surroundings::Suite("g", {Surroundings::Case("a", s.Script("p", "exit 0"))}), false,
                  {"a"});
  s.sched->ScheduleTask(t);
  EXPECT_TRUE(t->TestRuns().empty());
}

TEST_F(SchedulerTest, TwoDevicesBoundConcurrencyAndStartsArePaced) {
  Surroundings s({{"pool", 2}});
  std::atomic<int> running{0}, maxRunning{0};
  s.tracker->RegisterTestRunStartHook(
      [&](const std::string&) -> base::Status {
        int now = ++running;
        int prev = maxRunning.load();
        while (now > prev && !maxRunning.compare_exchange_weak(prev, now)) {
        }
        return {};
      },
      false);
  s.tracker->RegisterTestRunEndHook([&](const std::string&) -> base::Status { --running; return {}; }, false);
  std::string slow = s.Script("slow", "sleep 0.3");
  std::vector<suite::types::TestCasePtr> cases;
  for (int i = 0; i < 5; ++i) cases.push_back(Surroundings::Case("c" + std::to_string(i), slow));
  auto t = s.Task("pool", Surroundings::Suite("g", cases));
  s.sched->ScheduleTask(t);
  EXPECT_EQ(maxRunning.load(), 2);
  // A run notes its start on its own thread, a little after the monitor
  // started it, so one gap can come out shorter than the pause by a busy
  // machine's wake-up delay; over four gaps the pause must show.
  auto runs = t->TestRuns();
  std::vector<std::chrono::system_clock::time_point> starts;
  for (const auto& r : runs) starts.push_back(r->StartTime());
  std::sort(starts.begin(), starts.end());
  for (size_t i = 1; i < starts.size(); ++i) {
    EXPECT_GE(starts[i] - starts[i - 1], std::chrono::milliseconds(50)) << i;
  }
  EXPECT_GE(starts.back() - starts.front(), std::chrono::milliseconds(4 * 80));
  for (auto r : Verdicts(*t)) EXPECT_EQ(r, ExecutionResult::Passed);
}

TEST_F(SchedulerTest, ThePauseBetweenStartsIsKeptOnTheSchedulersClock) {
  base::clock::FakeClock clock;
  SchedulerOptions paced;
  paced.StartGap = std::chrono::hours(1);
  paced.Clock = &clock;
  Surroundings s({{"pool", 2}}, {}, paced);
  std::string pass = s.Script("pass", "exit 0");
  auto t = s.Task("pool", Surroundings::Suite("g", {Surroundings::Case("a", pass), Surroundings::Case("b", pass)}));
  std::thread scheduling([&] { s.sched->ScheduleTask(t); });
  // The first run has started and the monitor pauses: the second, though a
  // device is free, waits for the pause to pass.
  clock.AwaitWaiters(1);
  auto runs = t->TestRuns();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(runs[0]->Device.has_value());
  EXPECT_FALSE(runs[1]->Device.has_value());
  clock.Advance(std::chrono::hours(1));
  // After the second start the monitor pauses again; the task completes
  // without more time passing.
  scheduling.join();
  EXPECT_EQ(Verdicts(*t), (std::vector<ExecutionResult>{ExecutionResult::Passed, ExecutionResult::Passed}));
  // The scheduler is destroyed only once its monitor's pause has passed.
  clock.AwaitWaiters(1);
  clock.Advance(std::chrono::hours(1));
}

TEST_F(SchedulerTest, NoDeviceIsUsedByTwoRunsAtOnceUnderLoad) {
  std::vector<std::pair<std::string, int>> pools;
  for (int p = 0; p < 4; ++p) pools.push_back({"pool" + std::to_string(p), 2});
  SchedulerOptions fast;
  fast.StartGap = std::chrono::milliseconds(2);
  Surroundings s(pools, {}, fast);
  std::string locks = s.dir / "locks";
  std::filesystem::create_directories(locks);
  // mkdir is atomic: a second holder of the same device finds the folder.
  std::string script = s.Script("lock",
                                "if ! mkdir \"" + locks + "/$1\" 2>/dev/null; then echo \"$1\" >> \"" + locks +
                                    "/violations\"; exit 1; fi\nsleep 0.01\nrmdir \"" + locks + "/$1\"");
  std::vector<std::shared_ptr<task::StartSuiteTask>> tasks;
  for (int p = 0; p < 4; ++p) {
    std::vector<suite::types::TestCasePtr> cases;
    for (int i = 0; i < 50; ++i) cases.push_back(Surroundings::Case("c" + std::to_string(i), script, {"{{device.id}}"}));
    tasks.push_back(s.Task("pool" + std::to_string(p), Surroundings::Suite("g" + std::to_string(p), cases)));
  }
  std::vector<std::thread> callers;
  for (auto& t : tasks) callers.emplace_back([&s, t] { s.sched->ScheduleTask(t); });
  for (auto& c : callers) c.join();
  EXPECT_FALSE(std::filesystem::exists(locks + "/violations")) << base::testing::ReadFile(locks + "/violations");
  int passed = 0;
  for (auto& t : tasks) {
    ASSERT_EQ(t->TestRuns().size(), 50u);
    for (auto r : Verdicts(*t)) passed += r == ExecutionResult::Passed;
  }
  EXPECT_EQ(passed, 200);
}

TEST_F(SchedulerTest, UnmatchableResourcesEndTheRunWithAnError) {
  Surroundings s({{"pool", 1}}, {Resource("r1", "f", 2)});
  std::string pass = s.Script("pass", "exit 0");
  auto tooMany = Surroundings::Case("toomany", pass);
  tooMany->RequiredResources = {Needs("res", "f", 5)};
  auto unknownFeature = Surroundings::Case("unknown", pass);
  unknownFeature->RequiredResources = {Needs("res", "nope", 1)};
  auto fits = Surroundings::Case("fits", pass);
  fits->RequiredResources = {Needs("res", "f", 2)};
  auto t = s.Task("pool", Surroundings::Suite("g", {tooMany, unknownFeature, fits}));
  s.sched->ScheduleTask(t);
  auto runs = t->TestRuns();
  ASSERT_EQ(runs.size(), 3u);
  for (int i : {0, 1}) {
    EXPECT_EQ(runs[i]->Report()->Result, ExecutionResult::ExecutionError);
    ASSERT_TRUE(runs[i]->FailedToRunError.has_value());
    EXPECT_EQ(runs[i]->FailedToRunError->What(),
              "failed to setup before running test: resources cannot satisfy the requirement");
  }
  EXPECT_EQ(runs[2]->Report()->Result, ExecutionResult::Passed);
  ASSERT_TRUE(runs[2]->MatchedResources.has_value());
  EXPECT_EQ(runs[2]->MatchedResources->Devices[0].Id, "r1");
  EXPECT_EQ(runs[2]->MatchedResources->Devices[0].Name, "res");
  // The slots came back.
  EXPECT_TRUE(s.devices->MatchGlobalResources({{"x", {{"f", "", 2}}}}).has_value());
}

TEST_F(SchedulerTest, PairedResourceDevices) {
  Surroundings s({{"pool", 1}});
  auto pool = [](const std::string& id, const std::string& paired) {
    device::types::DevicePool p;
    p.Id = id;
    device::types::Device d;
    d.Id = id + "-d0";
    d.Conn.Protocol = "no-op";
    d.PairedResource = paired;
    p.Devices = {d};
    return p;
  };
  s.devices = std::make_shared<device::Manager>(
      "", std::vector<device::types::DevicePool>{pool("good", "paired"), pool("bad", "nope")},
      std::vector<device::types::GlobalResourceDevice>{Resource("paired", "f", 1)});
  s.sched = NewScheduler({s.devices, s.exec, s.tasks, s.earlyExit, s.network, s.tracker});
  std::string pass = s.Script("pass", "exit 0");
  auto withReq = Surroundings::Case("withreq", pass);
  withReq->RequiredResources = {Needs("camera", "f", 1)};
  auto good = s.Task("good", Surroundings::Suite("g1", {withReq, Surroundings::Case("noreq", pass)}));
  s.sched->ScheduleTask(good);
  auto runs = good->TestRuns();
  ASSERT_EQ(runs.size(), 2u);
  for (const auto& r : runs) {
    EXPECT_EQ(r->Report()->Result, ExecutionResult::Passed);
    ASSERT_TRUE(r->MatchedResources.has_value());
    EXPECT_EQ(r->MatchedResources->Devices.at(0).Id, "paired");
  }
  EXPECT_EQ(runs[0]->MatchedResources->Devices[0].Name, "camera");
  // No slots were taken for the paired device, so none were added either.
  EXPECT_EQ((*s.devices->GetGlobalResourcesById({"paired"}))[0].FeaturesMap.at("f")->JobSlots.load(), 1);

  auto bad = s.Task("bad", Surroundings::Suite("g2", {Surroundings::Case("c", pass)}));
  s.sched->ScheduleTask(bad);
  auto badRun = bad->TestRuns().at(0);
  EXPECT_EQ(badRun->Report()->Result, ExecutionResult::ExecutionError);
  EXPECT_EQ(badRun->FailedToRunError->What(),
            "failed to setup before running test: there is no global resource with id 'nope'");
}

TEST_F(SchedulerTest, BusyResourcesMakeRunsWaitTheirTurnWithoutSpinning) {
  auto log = std::make_shared<logger::MemorySink>();
  logger::SetDefaultLogger(log)->SetLevel(logger::Level::Debug);
  Surroundings s({{"pool", 3}}, {Resource("r1", "f", 1)});
  std::string locks = s.dir / "locks";
  std::filesystem::create_directories(locks);
  std::string script = s.Script(
      "res", "if ! mkdir \"" + locks + "/r\" 2>/dev/null; then exit 1; fi\nsleep 0.2\nrmdir \"" + locks + "/r\"");
  std::vector<suite::types::TestCasePtr> cases;
  for (int i = 0; i < 3; ++i) {
    auto c = Surroundings::Case("c" + std::to_string(i), script);
    c->RequiredResources = {Needs("res", "f", 1)};
    cases.push_back(c);
  }
  auto t = s.Task("pool", Surroundings::Suite("g", cases));
  s.sched->ScheduleTask(t);
  for (auto r : Verdicts(*t)) EXPECT_EQ(r, ExecutionResult::Passed);
  // Each take of a run from the queue logs one line; a monitor that spun
  // while the slot was busy (about 0.6 s in all) would log thousands.
  std::string text = log->Text();
  size_t takes = 0;
  for (size_t p = text.find("Got test to execute"); p != std::string::npos; p = text.find("Got test to execute", p + 1)) {
    ++takes;
  }
  EXPECT_GE(takes, 3u);
  EXPECT_LE(takes, 30u);
}

TEST_F(SchedulerTest, AnAlreadyTrackedUniqueIdIsRefusedAndTheDeviceGoesBack) {
  Surroundings s({{"pool", 1}});
  std::string marker = s.dir / "ran";
  std::string script = s.Script("mark", "echo x >> \"" + marker + "\"");
  auto other = testrun::NewTestrun("e", "t", "other", Surroundings::Case("dup", script), nullptr, false, {},
                                   *s.network, nullptr);
  ASSERT_TRUE(s.tracker->StoreTestRun("g_dup", other));
  auto t = s.Task("pool", Surroundings::Suite("g", {Surroundings::Case("dup", script), Surroundings::Case("next", script)}));
  s.sched->ScheduleTask(t);
  auto runs = t->TestRuns();
  EXPECT_EQ(runs[0]->Report()->Result, ExecutionResult::ExecutionError);
  EXPECT_EQ(runs[0]->FailedToRunError->What(),
            "failed to setup before running test: a test run already exists with unique id 'g_dup'");
  EXPECT_EQ(runs[1]->Report()->Result, ExecutionResult::Passed);
  EXPECT_EQ(base::testing::ReadFile(marker), "x\n");  // only "next" ran
  auto still = s.tracker->GetTestRun("g_dup");
  ASSERT_TRUE(still);
  EXPECT_EQ(still->get(), other.get());
}

TEST_F(SchedulerTest, StopBeforeAnyRunStillCompletesTasks) {
  Surroundings s({{"pool", 1}});
  s.sched->StopScheduling();
  s.sched->StopScheduling();
  auto t = s.Task("pool", Surroundings::Suite("g", {Surroundings::Case("a", s.Script("p", "exit 0"))}));
  s.sched->ScheduleTask(t);
  EXPECT_EQ(Verdicts(*t), std::vector<ExecutionResult>{ExecutionResult::ExecutionError});
}

TEST_F(SchedulerTest, StopOnFirstFailureCallsTheEarlyExitOnce) {
  Surroundings s({{"pool", 1}});
  std::string pass = s.Script("pass", "exit 0");
  std::string fail = s.Script("fail", "exit 1");
  auto t = s.Task("pool",
                  Surroundings::Suite("g", {Surroundings::Case("c1", pass), Surroundings::Case("c2", pass),
                                            Surroundings::Case("c3", fail), Surroundings::Case("c4", fail)}),
                  true);
  s.sched->ScheduleTask(t);
  auto calls = s.earlyExit->Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_THAT(calls[0], HasSubstr("Stopped On First Failure|\nVYT stopped tests execution"));
  EXPECT_THAT(calls[0], HasSubstr("Test case failed: c3\nPath to Test Execution Logs: " + s.conf->ReportPath +
                                  "/ts-1/logs/g__c3.log"));
  EXPECT_EQ(Verdicts(*t).back(), ExecutionResult::ExecutionError);  // refused by the stopped executor
}

TEST_F(SchedulerTest, CancellationLeavesNoProcessBehind) {
  Surroundings s({{"pool", 3}});
  std::string pids = s.dir / "pids";
  std::string script = s.Script("hang", "sleep 60 & echo $! >> \"" + pids + "\"\necho $$ >> \"" + pids + "\"\nsleep 60");
  std::vector<suite::types::TestCasePtr> cases;
  for (int i = 0; i < 3; ++i) cases.push_back(Surroundings::Case("c" + std::to_string(i), script));
  auto t = s.Task("pool", Surroundings::Suite("g", cases));
  std::thread caller([&] { s.sched->ScheduleTask(t); });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto started = [&] {
    auto runs = t->TestRuns();
    int n = 0;
    for (auto& r : runs) n += r->PID() != 0;
    std::ifstream in(pids);
    int lines = 0;
    for (std::string l; std::getline(in, l);) ++lines;
    return n == 3 && lines == 6;
  };
  while (!started() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(started());
  s.sched->StopScheduling();
  EXPECT_TRUE(s.tasks->CancelTasks(std::chrono::milliseconds(200)));
  caller.join();
  EXPECT_TRUE(t->IsCanceled());
  for (auto r : Verdicts(*t)) EXPECT_EQ(r, ExecutionResult::ExecutionError);
  std::ifstream in(pids);
  for (std::string l; std::getline(in, l);) {
    pid_t pid = std::stoi(l);
    for (int i = 0; i < 100 && ProcessAlive(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(ProcessAlive(pid)) << pid;
  }
}

TEST(SchedulerHelpersTest, VersionCheckFlag) {
  struct Case {
    const char* suite;
    const char* version;
    bool want;
  } cases[] = {
      {"Zlk", "1.10.2", true}, {"Zlk", "1.5.0", true},  {"Zlk", "1.100.0", true}, {"Zlk", "1.99", false},
      {"Zlk", "1.99.0", false}, {"Zlk", "2.0.0", false}, {"Zlk", "1", false},      {"Qavn", "2.0.0", true},
      {"Other", "1.0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::VersionCheckFlag(c.suite, c.version), c.want) << c.suite << c.version;
}

}  // namespace
}  // namespace vytrig::scheduler
