#include "vytrig/task/orchestrated_tasks.h"

#include <algorithm>

#include "base/clock/clock.h"
#include "base/uuid/uuid.h"
#include "vytrig/testrun/testrun.h"

namespace vytrig::task {

namespace {

suite::types::TestCasePtr CopyFor(const suite::types::TestCasePtr& tc, const std::string& reportPath,
                                  const std::string& suiteId) {
  auto copy = std::make_shared<suite::types::TestCase>(*tc);
  copy->ReportPath = reportPath;
  copy->SuiteId = suiteId;
  return copy;
}

// Stores, executes, reports and deletes one run of a test case. A unique id
// that the tracker already holds belongs to a run going on now: this run is
// refused (not executed, not deleted) so the other's entry stays intact.
TaskResult RunOne(const TaskDeps& d, const std::string& taskId, const suite::types::TestCasePtr& tc,
                  const std::optional<device::types::Device>& dev,
                  const std::optional<device::types::MatchedGlobalResourceDevices>& resources, bool isTest) {
  auto userData = std::make_shared<const nlohmann::json>(d.Suite ? d.Suite->UserData : nlohmann::json());
  static const std::vector<suite::types::EnvironmentVariable> kNone;
  auto run = testrun::NewTestrun(d.ExecutionId, d.ExecTimestamp, taskId, tc, userData, false,
                                 d.Suite ? d.Suite->EnvironmentVariables : kNone, *d.NetworkConfig,
                                 vytContext::NewRunView(d.Context));
  if (d.DevicePool) run->DevicePool = std::make_shared<device::types::DevicePool>(d.DevicePool->Pool());
  run->SetDevice(dev);
  run->MatchedResources = resources;

  std::vector<TaskResult> results;
  auto stored = d.TestRunTracker->StoreTestRun(tc->UniqueId, run);
  if (!stored) {
    run->FailedToRunError = base::Error::Wrap("failed to setup before running test", stored.error());
    run->SetReport({testrun::ExecutionResult::ExecutionError});
    results.push_back(stored.error());
    if (d.Reporter) results.push_back(ToResult(testrun::AddTestResult(*d.Reporter, *run)));
    if (isTest && d.RunEnded) d.RunEnded(*run);
    return JoinErrors(results);
  }
  run->SetStartTime(std::chrono::system_clock::now());
  results.push_back(ToResult(d.Executor->Execute(*run, false)));
  if (d.Reporter) results.push_back(ToResult(testrun::AddTestResult(*d.Reporter, *run)));
  results.push_back(ToResult(d.TestRunTracker->DeleteTestRun(tc->UniqueId)));
  if (isTest && d.RunEnded) d.RunEnded(*run);
  return JoinErrors(results);
}

}  // namespace

// ---- Action ----

Action::Action(TaskDeps deps, suite::types::TestCasePtr action, std::optional<device::types::Device> lease)
    : id_(base::uuid::NewV1()), deps_(std::move(deps)), action_(std::move(action)), lease_(std::move(lease)) {}

Action::~Action() {
  if (thread_.joinable()) thread_.join();
}

base::Status Action::Execute(const ResultQueuePtr& q) {
  thread_ = std::thread([this, q] {
    std::optional<device::types::Device> dev = lease_;
    if (!dev) {
      auto taken = deps_.DevicePool->GetDevice();
      if (!taken) {
        q->Push(JoinErrors({taken.error()}));
        return;
      }
      dev = *taken;
    }
    auto r = RunOne(deps_, id_, action_, dev, std::nullopt, false);
    if (!lease_) deps_.DevicePool->PutDevice(*dev);
    q->Push(JoinErrors({r}));
  });
  return {};
}

base::Status Action::Cancel(const ResultQueuePtr& q) {
  deps_.Executor->StopExecution();
  q->Push(std::nullopt);
  return {};
}

std::string Action::String() { return action_->Id; }

std::shared_ptr<Action> NewAction(TaskDeps deps, suite::types::TestCasePtr action) {
  return std::make_shared<Action>(std::move(deps), std::move(action), std::nullopt);
}

// ---- Group ----

Group::Group(TaskDeps deps, std::vector<std::string> testsToRun, suite::types::TestGroupPtr group,
             suite::types::TestCaseList suiteBeforeEach, suite::types::TestCaseList suiteAfterEach,
             std::string reportPath)
    : id_(base::uuid::NewV1()),
      deps_(std::move(deps)),
      testsToRun_(std::move(testsToRun)),
      testGroup_(std::move(group)),
      suiteBeforeEach_(std::move(suiteBeforeEach)),
      suiteAfterEach_(std::move(suiteAfterEach)),
      reportPath_(std::move(reportPath)) {}

Group::~Group() {
  if (thread_.joinable()) thread_.join();
}

std::vector<RunnableTaskPtr> Group::Phase(int phase) {
  const std::string suiteId = deps_.Suite ? deps_.Suite->Id : "";
  std::vector<RunnableTaskPtr> out;
  auto actions = [&](const suite::types::TestCaseList& hooks) {
    for (const auto& h : hooks) out.push_back(NewAction(deps_, CopyFor(h, reportPath_, suiteId)));
  };
  switch (phase) {
    case 0:
      actions(suiteBeforeEach_);
      break;
    case 1:
      actions(testGroup_->Before);
      break;
    case 2:
      for (const auto& tc : testGroup_->TestCases) {
        if (std::find(testsToRun_.begin(), testsToRun_.end(), tc->Id) == testsToRun_.end()) continue;
        out.push_back(
            NewTest(deps_, CopyFor(tc, reportPath_, suiteId), testGroup_->BeforeEach, testGroup_->AfterEach));
      }
      break;
    case 3:
      actions(testGroup_->After);
      break;
    case 4:
      actions(suiteAfterEach_);
      break;
  }
  return out;
}

base::Status Group::Execute(const ResultQueuePtr& q) {
  if (auto s = deps_.Context->PutValue(testGroup_->Id, nlohmann::json(testsToRun_)); !s && deps_.Logger) {
    deps_.Logger->Info(s.error().What());
  }
  thread_ = std::thread([this, q] {
    std::vector<TaskResult> results;
    for (int phase = 0; phase < 5; ++phase) {
      std::vector<RunnableTaskPtr> tasks;
      if (!isCancelled_) tasks = Phase(phase);
      results.push_back(ToResult(localRunner_->RunAll(tasks)));
    }
    q->Push(JoinErrors(results));
  });
  return {};
}

base::Status Group::Cancel(const ResultQueuePtr& q) {
  isCancelled_ = true;
  deps_.Executor->StopExecution();
  return localRunner_->CancelAll(q);
}

std::string Group::String() {
  auto item = [](const RunnableTaskPtr& t) {
    std::string s = t->String();
    std::string out = "  - ";
    for (char c : s) out += c == '\n' ? std::string("\n  - ") : std::string(1, c);
    return out + "\n";
  };
  std::vector<std::vector<RunnableTaskPtr>> phases;
  for (int p = 0; p < 5; ++p) phases.push_back(Phase(p));
  std::string out;
  std::string prefix = "- ";
  if (!phases[0].empty() || !phases[1].empty()) {
    out += prefix + "Before:\n";
    prefix = "  ";
    for (int p : {0, 1}) {
      for (const auto& t : phases[p]) out += item(t);
    }
  }
  out += prefix + "Test Cases:\n";
  for (const auto& t : phases[2]) out += item(t);
  if (!phases[3].empty() || !phases[4].empty()) {
    out += "  After:\n";
    for (int p : {3, 4}) {
      for (const auto& t : phases[p]) out += item(t);
    }
  }
  return out;
}

std::shared_ptr<Group> NewGroup(TaskDeps deps, std::vector<std::string> testsToRun, suite::types::TestGroupPtr group,
                                suite::types::TestCaseList suiteBeforeEach, suite::types::TestCaseList suiteAfterEach,
                                std::string reportPath) {
  return std::make_shared<Group>(std::move(deps), std::move(testsToRun), std::move(group), std::move(suiteBeforeEach),
                                 std::move(suiteAfterEach), std::move(reportPath));
}

// ---- Test ----

Test::Test(TaskDeps deps, suite::types::TestCasePtr testCase, suite::types::TestCaseList groupBeforeEach,
           suite::types::TestCaseList groupAfterEach)
    : id_(base::uuid::NewV1()),
      deps_(std::move(deps)),
      testCase_(std::move(testCase)),
      groupBeforeEach_(std::move(groupBeforeEach)),
      groupAfterEach_(std::move(groupAfterEach)) {}

Test::~Test() {
  if (thread_.joinable()) thread_.join();
  base::sync::MutexLock lock(cancelMu_);
  if (cancelWaiter_.joinable()) cancelWaiter_.join();
}

base::Status Test::TakeDeviceAndResources() {
  if (testCase_->RequiresDUT) {
    auto dev = deps_.DevicePool->GetDevice();
    if (!dev) return base::Fail(dev.error());
    device_ = *dev;
  }
  if (device_ && !device_->PairedResource.empty()) {
    auto res = deps_.DeviceManager->GetGlobalResourcesById({device_->PairedResource});
    if (!res) {
      GiveBack();
      return base::Fail(res.error());
    }
    auto paired = res->front();
    if (!testCase_->RequiredResources.empty()) paired.Name = testCase_->RequiredResources.front().Name;
    resources_ = device::types::MatchedGlobalResourceDevices{{std::move(paired)}};
  } else if (!testCase_->RequiredResources.empty()) {
    auto matched = deps_.DeviceManager->MatchAndTakeGlobalResources(testrun::DeviceRequirements(*testCase_));
    if (!matched) {
      GiveBack();
      return base::Fail(matched.error());
    }
    resources_ = std::move(*matched);
    tookSlots_ = true;
  }
  return {};
}

void Test::GiveBack() {
  if (device_) deps_.DevicePool->PutDevice(*device_);
  device_.reset();
  // Only slots that were taken go back: a paired resource device takes none.
  if (tookSlots_ && resources_) {
    deps_.DeviceManager->PutGlobalResources(testrun::DeviceRequirements(*testCase_), *resources_);
  }
  tookSlots_ = false;
  resources_.reset();
}

std::vector<RunnableTaskPtr> Test::Hooks(const suite::types::TestCaseList& hooks) {
  std::vector<RunnableTaskPtr> out;
  if (isCancelled_) return out;
  for (const auto& h : hooks) {
    // The hook runs on this test's device: waiting for another device of
    // the pool would never end in a pool of one.
    out.push_back(std::make_shared<Action>(deps_, CopyFor(h, testCase_->ReportPath, testCase_->SuiteId), device_));
  }
  return out;
}

base::Status Test::Execute(const ResultQueuePtr& q) {
  if (auto s = TakeDeviceAndResources(); !s) {
    q->Push(s.error());
    return s;
  }
  thread_ = std::thread([this, q] {
    std::vector<TaskResult> results;
    results.push_back(ToResult(localRunner_->RunAll(Hooks(groupBeforeEach_))));
    results.push_back(ToResult(localRunner_->RunAll(Hooks(testCase_->Before))));
    results.push_back(RunOne(deps_, id_, testCase_, device_, resources_, true));
    results.push_back(ToResult(localRunner_->RunAll(Hooks(testCase_->After))));
    results.push_back(ToResult(localRunner_->RunAll(Hooks(groupAfterEach_))));
    // Given back before the end is published, so whoever waits for this
    // test finds the device in the pool again.
    GiveBack();
    q->Push(JoinErrors(results));
  });
  return {};
}

base::Status Test::Cancel(const ResultQueuePtr& q) {
  isCancelled_ = true;
  auto found = deps_.TestRunTracker->GetTestRun(testCase_->UniqueId);
  std::shared_ptr<testrun::Testrun> run;
  if (found) run = std::dynamic_pointer_cast<testrun::Testrun>(*found);
  base::sync::MutexLock lock(cancelMu_);
  if (!run || run->PID() == 0 || cancelWaiter_.joinable()) {
    q->Push(std::nullopt);
    return {};
  }
  cancelWaiter_ = std::thread([run, q] {
    (void)run->WaitForExit(base::clock::kNever);
    q->Push(std::nullopt);
  });
  return {};
}

std::string Test::String() {
  std::string out;
  auto add = [&](const std::string& id) { out += (out.empty() ? "" : "\n") + id; };
  for (const auto& h : groupBeforeEach_) add(h->Id);
  for (const auto& h : testCase_->Before) add(h->Id);
  add(testCase_->Id);
  for (const auto& h : testCase_->After) add(h->Id);
  for (const auto& h : groupAfterEach_) add(h->Id);
  return out;
}

std::shared_ptr<Test> NewTest(TaskDeps deps, suite::types::TestCasePtr testCase,
                              suite::types::TestCaseList groupBeforeEach, suite::types::TestCaseList groupAfterEach) {
  return std::make_shared<Test>(std::move(deps), std::move(testCase), std::move(groupBeforeEach),
                                std::move(groupAfterEach));
}

}  // namespace vytrig::task
