// The run of a suite through its orchestration file. Prepare puts the
// aliases into the suite run's context, selects the test cases, builds the
// group dependencies from the order constraints and picks the applicable
// product features, with every check and its message; Run hands the hooks
// and waves of groups to the task runner, decides the features and writes
// the reports. One orchestrator serves one suite run: Prepare, then Run, both
// on the suite command's thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result/result.h"
#include "vytrig/config/config.h"
#include "vytrig/device/manager.h"
#include "vytrig/executor/executor.h"
#include "vytrig/junitreporter/reporter.h"
#include "vytrig/orchestrator/config.h"
#include "vytrig/scheduler/scheduler.h"
#include "vytrig/suite/types/records.h"
#include "vytrig/task/runner.h"
#include "vytrig/vytContext/context.h"
#include "vytrig/vytserver/config/server_network_config.h"
#include "vytrig/vytserver/testRunTracker/test_run_tracker.h"

namespace vytrig::orchestrator {

// Every group left without a selected test case, or waiting for one.
extern const base::Error ErrNoRunnableGroups;

struct PrepareArgs {
  nlohmann::json Userdata;  // null when there is none
  std::shared_ptr<device::DevicePoolManager> DevicePool;
  config::ConfigPtr Config;
  std::vector<suite::types::TestGroupPtr> Groups;
  std::vector<std::string> SpecificGroups;
  std::vector<std::string> SpecificCases;
  std::vector<std::string> SpecificSkipGroups;
  bool QualificationRun = false;
};

struct RunArgs {
  std::string ExecutionId;
  std::string ExecTimestamp;
  nlohmann::json UserData;  // null when the run has none
  config::ConfigPtr Config;
  suite::types::SuitePtr Suite;
  std::shared_ptr<device::DevicePoolManager> DevicePool;
  std::shared_ptr<device::Manager> DeviceManager;
  task::RunnerPtr TaskRunner;
  executor::ExecutorPtr Executor;
  std::shared_ptr<vytserver::testRunTracker::TestRunTracker> TestRunTracker;
  std::shared_ptr<const vytserver::config::ServerNetworkConfig> ServerConfig;
  std::shared_ptr<junitreporter::Reporter> Reporter;
  bool StopOnFirstFailure = false;
  bool QualificationRun = false;
  std::vector<std::string> LogMessages;
  // Ends the process after the first failed test case when StopOnFirstFailure
  // is set; null: the run only stops starting test cases.
  std::shared_ptr<scheduler::EarlyExitManager> EarlyExit;
  std::ostream* Console = nullptr;  // where the note lines go; null: standard output
};

// Group id -> the set of group ids it waits for.
using dependencyMap = std::map<std::string, std::set<std::string>>;
// Test-case id -> selected.
using selectionMap = std::map<std::string, bool>;

class TestOrchestrator {
 public:
  explicit TestOrchestrator(Config machine);
  ~TestOrchestrator();
  TestOrchestrator(const TestOrchestrator&) = delete;
  TestOrchestrator& operator=(const TestOrchestrator&) = delete;

  // The note lines for the console come back on success and when the
  // selection fails; every other failure returns none.
  std::pair<std::vector<std::string>, base::Status> Prepare(const PrepareArgs& args);
  base::Status Run(const RunArgs& args);

  // What Prepare decided, for callers and tests.
  const Config& Machine() const { return machine_; }
  const dependencyMap& Dependencies() const { return dependencies_; }
  const std::map<std::string, selectionMap>& Selection() const { return selection_; }
  const std::vector<Feature>& Features() const { return features_; }
  std::shared_ptr<vytContext::Context> RunContext() const { return context_; }

 private:
  using Statuses = std::map<std::string, std::map<std::string, int>>;
  struct FeatureVerdict {
    bool passed = false;
    bool ran = false;
  };

  base::Status evaluateAliases(const PrepareArgs& args);
  base::Result<bool> evaluateBooleanExpression(const std::string& raw) const;
  std::pair<std::vector<std::string>, base::Status> evaluateSelection(const PrepareArgs& args);
  base::Status validateSelection(const std::vector<suite::types::TestGroupPtr>& groups) const;
  base::Status validateDisjointSelection(const std::vector<suite::types::TestGroupPtr>& groups) const;
  base::Result<dependencyMap> evaluateOrder(const PrepareArgs& args);
  base::Status validateOrder(const std::vector<suite::types::TestGroupPtr>& groups);
  base::Status validateCycles(const dependencyMap& deps) const;
  base::Result<std::vector<Feature>> evaluateFeatures(const std::vector<suite::types::TestGroupPtr>& groups) const;
  bool isGroupSelected(const std::string& groupId) const;

  base::Status generateTasks(const RunArgs& args);
  std::vector<std::string> getNextGroupsToRun(const Statuses& statuses, junitreporter::Reporter& reporter) const;
  void updateAllTestStatuses(int status, const std::string& groupId, Statuses& statuses);
  std::vector<std::string> getRunnableTestsInGroup(const std::string& groupId) const;
  base::Result<std::pair<std::vector<Feature>, bool>> getApplicableFeatures(junitreporter::Reporter& reporter);
  void addFeaturesToReport(junitreporter::Reporter& reporter, const std::vector<Feature>& features,
                           bool allRequiredPass) const;
  base::Result<FeatureVerdict> validateRequiredGroupsPass(junitreporter::Reporter& reporter,
                                                          const std::vector<TestIndicator>& tests) const;
  base::Result<FeatureVerdict> validateAtLeastOneGroupPass(junitreporter::Reporter& reporter,
                                                           const std::vector<TestIndicator>& tests) const;
  base::Result<FeatureVerdict> validateRequiredTestCasesPass(junitreporter::Reporter& reporter,
                                                             const std::string& groupId,
                                                             const std::vector<std::string>& caseIds) const;
  void stopOnFirstFailure(const RunArgs& args, const std::string& testCaseId, const std::string& logFilePath);

  Config machine_;
  suite::types::SuitePtr suite_;
  std::shared_ptr<vytContext::Context> context_;
  dependencyMap dependencies_;
  std::map<std::string, selectionMap> selection_;
  std::vector<Feature> features_;
  std::mutex lock_;
  // Runs the early exit off the failing test's thread, which the clean-up
  // waits for; started at most once.
  std::once_flag stopOnce_;
  std::thread stopper_;
};

// Removes the group and, again and again, every group that waits for a
// removed one.
void remove(dependencyMap& deps, const std::string& groupId);

// Whether the suite reporter's error only says that a group has no result.
base::Status filterGroupNotExistError(const base::Status& err);

// The Prepare note lines as one console text: joined by blanks, without
// brackets at either end, with a line end.
std::string NoteText(const std::vector<std::string>& lines);

}  // namespace vytrig::orchestrator
