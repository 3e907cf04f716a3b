// One request to run one suite, at one version, on one device pool, built by
// the run-suite command. Execute makes the last checks (test-suite update,
// group ids, user data, required resources), creates the suite's reporter,
// gives the secrets warning and runs the suite through its JSON state
// machine or its orchestration file; it returns when the suite has finished. An error from Execute means
// the suite did not run and no listener was started; otherwise the
// completion listeners have been started, each on a thread of its own.
// Execute runs once, on the run-suite command's thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result/result.h"
#include "vytrig/callbacks/completion_notifier.h"
#include "vytrig/config/config.h"
#include "vytrig/device/manager.h"
#include "vytrig/executor/executor.h"
#include "vytrig/scheduler/scheduler.h"
#include "vytrig/suite/suite_manager.h"
#include "vytrig/task/runner.h"
#include "vytrig/task/task_manager.h"
#include "vytrig/updater/testSuiteAutoUpdate/auto_update.h"
#include "vytrig/validationnotifier/validation_notifier.h"
#include "vytrig/vytserver/config/server_network_config.h"
#include "vytrig/vytserver/testRunTracker/test_run_tracker.h"

namespace vytrig::command {

struct CommandHeader {
  std::string Command = "startSuite";
  std::string Timestamp;  // RFC 3339 in UTC, whole seconds
};

struct StartParam {
  std::string ExecutionId;
  std::string ExecTimestamp;
  std::string SuiteId;
  std::string SuiteVersion;
  std::string PoolId;
  std::vector<std::string> GroupIds;
  std::vector<std::string> TestIds;
  std::vector<std::string> SkipGroupIds;
  nlohmann::json UserData;  // null when the suite requires none
  std::string UserDataFileName;
  bool StopOnFirstFailure = false;
};

// The runner's services a suite command runs on.
struct Services {
  scheduler::SchedulerPtr Scheduler;
  std::shared_ptr<suite::SuiteManager> SuiteManager;
  std::shared_ptr<device::Manager> DeviceManager;
  task::TaskManagerPtr TaskManager;
  executor::ExecutorPtr Executor;
  config::ConfigPtr Config;
  std::shared_ptr<const vytserver::config::ServerNetworkConfig> ServerConfig;
  std::shared_ptr<vytserver::testRunTracker::TestRunTracker> TestRunTracker;
  std::shared_ptr<testSuiteAutoUpdate::TestSuiteAutoUpdateInterface> AutoUpdate;
  testSuiteAutoUpdate::DownloadTestSuiteInterface* DownloadTestSuiteHandle = nullptr;
  task::RunnerPtr TaskRunner;
  // Ends the process after the first failed test case of a run that stops
  // on its first failure.
  std::shared_ptr<scheduler::EarlyExitManager> EarlyExit;
};

class StartSuiteCommand {
 public:
  CommandHeader Header;
  StartParam Params;

  void AddCompletionListener(callbacks::CompletionFunc listener) {
    notifier_.AddCompletionListener(std::move(listener));
  }
  base::Status Execute(const Services& services);

 private:
  base::Status runJSONWorkflow(const Services& s, const StartParam& param, const suite::types::SuitePtr& suite,
                               const std::shared_ptr<device::DevicePoolManager>& pool,
                               const std::shared_ptr<junitreporter::Reporter>& reporter,
                               const validationnotifier::ValidationNotifierPtr& notifier, bool qualificationRun,
                               const std::vector<std::string>& specificGroups);
  base::Status runYAMLWorkflow(const Services& s, const StartParam& param, const suite::types::SuitePtr& suite,
                               const std::shared_ptr<device::DevicePoolManager>& pool,
                               const std::shared_ptr<junitreporter::Reporter>& reporter, bool qualificationRun);

  callbacks::CompletionNotifier notifier_;
};
using StartSuiteCommandPtr = std::shared_ptr<StartSuiteCommand>;

// "invalid group Ids provided: ..." naming every id the suite lacks.
base::Status validateGroupIds(const suite::types::Suite& suite, const std::vector<std::string>& groupIds,
                              const suite::SuiteManager& suiteManager);

// Every test case of the taking-part groups must find its required
// resources among the resource devices.
base::Status validateRequiredResourcesExist(const std::vector<device::types::GlobalResourceDevice>& resources,
                                            const suite::types::Suite& suite,
                                            const std::vector<std::string>& specificGroups);

struct RequiredResourceFeatureInfo {
  std::vector<suite::types::GlobalResourceFeature> Features;
};

// One entry per distinct feature list, in first-seen order.
std::vector<RequiredResourceFeatureInfo> getUniqueRequiredResources(
    const std::vector<suite::types::RequiredResource>& resources);

}  // namespace vytrig::command
