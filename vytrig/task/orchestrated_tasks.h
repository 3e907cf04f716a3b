// The tasks of a suite run driven by its orchestration file: an Action runs
// one hook test case, a Group runs a test group with the hooks around it,
// a Test runs one test case with its own hooks on the device and resource
// devices it takes itself. Each runs on a thread of its own, owned by the
// task and joined when the task is destroyed. Hook actions of a test run
// on the test's own device, so a pool of one device runs them too.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/sync/mutex.h"
#include "vytrig/device/manager.h"
#include "vytrig/executor/executor.h"
#include "vytrig/junitreporter/reporter.h"
#include "vytrig/logger/logger.h"
#include "vytrig/suite/types/records.h"
#include "vytrig/task/runner.h"
#include "vytrig/testrun/testrun.h"
#include "vytrig/vytContext/context.h"
#include "vytrig/vytserver/config/server_network_config.h"
#include "vytrig/vytserver/testRunTracker/test_run_tracker.h"

namespace vytrig::task {

// What every task of one orchestrated suite run shares.
struct TaskDeps {
  std::string ExecutionId;
  std::string ExecTimestamp;
  suite::types::SuitePtr Suite;
  executor::ExecutorPtr Executor;
  std::shared_ptr<device::DevicePoolManager> DevicePool;
  std::shared_ptr<device::Manager> DeviceManager;
  std::shared_ptr<const vytserver::config::ServerNetworkConfig> NetworkConfig;
  std::shared_ptr<vytContext::Context> Context;  // the suite run's shared context
  std::shared_ptr<vytserver::testRunTracker::TestRunTracker> TestRunTracker;
  std::shared_ptr<junitreporter::Reporter> Reporter;
  logger::LoggerPtr Logger;
  // Called on the test's thread once each test case (not a hook) has its
  // verdict and has been reported; may be empty.
  std::function<void(const testrun::Testrun&)> RunEnded;
};

class Action : public Task_ {
 public:
  // With `lease`, the action runs on that device (held by the task it
  // belongs to) instead of taking one from the pool.
  Action(TaskDeps deps, suite::types::TestCasePtr action, std::optional<device::types::Device> lease);
  ~Action() override;
  base::Status Cancel(const ResultQueuePtr& q) override;
  base::Status Execute(const ResultQueuePtr& q) override;
  std::string String() override;
  const std::string& Id() const { return id_; }

 private:
  std::string id_;
  TaskDeps deps_;
  suite::types::TestCasePtr action_;
  std::optional<device::types::Device> lease_;
  std::thread thread_;
};

class Group : public Task_ {
 public:
  Group(TaskDeps deps, std::vector<std::string> testsToRun, suite::types::TestGroupPtr group,
        suite::types::TestCaseList suiteBeforeEach, suite::types::TestCaseList suiteAfterEach, std::string reportPath);
  ~Group() override;
  base::Status Cancel(const ResultQueuePtr& q) override;
  base::Status Execute(const ResultQueuePtr& q) override;
  std::string String() override;

 private:
  std::vector<RunnableTaskPtr> Phase(int phase);

  std::string id_;
  TaskDeps deps_;
  std::vector<std::string> testsToRun_;
  suite::types::TestGroupPtr testGroup_;
  suite::types::TestCaseList suiteBeforeEach_, suiteAfterEach_;
  std::string reportPath_;
  RunnerPtr localRunner_ = NewTaskRunner();
  std::atomic<bool> isCancelled_{false};
  std::thread thread_;
};

class Test : public Task_ {
 public:
  Test(TaskDeps deps, suite::types::TestCasePtr testCase, suite::types::TestCaseList groupBeforeEach,
       suite::types::TestCaseList groupAfterEach);
  ~Test() override;
  base::Status Cancel(const ResultQueuePtr& q) override;
  base::Status Execute(const ResultQueuePtr& q) override;
  std::string String() override;

 private:
  base::Status TakeDeviceAndResources();
  void GiveBack();
  std::vector<RunnableTaskPtr> Hooks(const suite::types::TestCaseList& hooks);

  std::string id_;
  TaskDeps deps_;
  suite::types::TestCasePtr testCase_;
  suite::types::TestCaseList groupBeforeEach_, groupAfterEach_;
  RunnerPtr localRunner_ = NewTaskRunner();
  std::atomic<bool> isCancelled_{false};
  std::optional<device::types::Device> device_;
  std::optional<device::types::MatchedGlobalResourceDevices> resources_;
  bool tookSlots_ = false;
  std::thread thread_;
  base::sync::Mutex cancelMu_;  // against concurrent cancels
  std::thread cancelWaiter_ GUARDED_BY(cancelMu_);
};

std::shared_ptr<Action> NewAction(TaskDeps deps, suite::types::TestCasePtr action);
std::shared_ptr<Group> NewGroup(TaskDeps deps, std::vector<std::string> testsToRun, suite::types::TestGroupPtr group,
                                suite::types::TestCaseList suiteBeforeEach, suite::types::TestCaseList suiteAfterEach,
                                std::string reportPath);
std::shared_ptr<Test> NewTest(TaskDeps deps, suite::types::TestCasePtr testCase,
                              suite::types::TestCaseList groupBeforeEach, suite::types::TestCaseList groupAfterEach);

}  // namespace vytrig::task
