// A suite task: the test cases of a suite that its filters select, the pool
// they run on and a count-down that tells the waiting state when every
// queued run has ended. The scheduler adds runs and counts them down from
// its threads; Cancel waits for running processes and kills those that
// outlive the time limit. All operations are safe from any thread; one lock
// guards the status, the list of runs and the count's zero test.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/queue/blocking_queue.h"
#include "base/result/result.h"
#include "base/sync/mutex.h"
#include "vytrig/config/config.h"
#include "vytrig/device/types/types.h"
#include "vytrig/filter/filter.h"
#include "vytrig/junitreporter/reporter.h"
#include "vytrig/suite/types/records.h"
#include "vytrig/testrun/testrun.h"

namespace vytrig::task {

enum class ExecutionStatus { Ready = 0, Running = 1, Completed = 2, Cancelled = 3 };
std::string String(ExecutionStatus s);

class Task {
 public:
  virtual ~Task() = default;
  virtual base::Status Cancel(std::chrono::nanoseconds limit) = 0;
  virtual bool IsCanceled() = 0;
  virtual bool IsCompleted() = 0;
  virtual std::string TaskId() const = 0;
};
using TaskPtr = std::shared_ptr<Task>;

using CompletionQueue = base::BlockingQueue<int>;

// What the scheduler needs of a task.
class TestTask : public Task {
 public:
  virtual void AddResult(const testrun::TestrunPtr& run) = 0;
  virtual void AddTestRun(const testrun::TestrunPtr& run) = 0;
  virtual std::shared_ptr<CompletionQueue> CompletionNotifier() = 0;
  virtual std::shared_ptr<const device::types::DevicePool> DevicePool() const = 0;
  virtual const std::vector<suite::types::EnvironmentVariable>& EnvironmentVariables() const = 0;
  virtual const std::string& ExecutionId() const = 0;
  virtual const std::string& ExecutionTimestamp() const = 0;
  virtual const std::vector<std::string>& GetTestsToSkip() const = 0;
  virtual bool IsValidationSuite() const = 0;
  virtual bool StopOnFirstFailureFlag() const = 0;
  virtual const suite::types::TestCaseList& TestCases() const = 0;
  virtual std::vector<testrun::TestrunPtr> TestRuns() = 0;
  virtual std::shared_ptr<const nlohmann::json> UserData() const = 0;
};
using TestTaskPtr = std::shared_ptr<TestTask>;

class StartSuiteTask : public TestTask {
 public:
  base::Status Cancel(std::chrono::nanoseconds limit) override;
  bool IsCanceled() override;
  bool IsCompleted() override;
  std::string TaskId() const override { return taskId_; }

  void AddResult(const testrun::TestrunPtr& run) override;
  void AddTestRun(const testrun::TestrunPtr& run) override;
  std::shared_ptr<CompletionQueue> CompletionNotifier() override { return completion_; }
  std::shared_ptr<const device::types::DevicePool> DevicePool() const override { return pool_; }
  const std::vector<suite::types::EnvironmentVariable>& EnvironmentVariables() const override;
  const std::string& ExecutionId() const override { return execId_; }
  const std::string& ExecutionTimestamp() const override { return execTimestamp_; }
  const std::vector<std::string>& GetTestsToSkip() const override { return testCasesToSkip_; }
  bool IsValidationSuite() const override;
  bool StopOnFirstFailureFlag() const override { return stopOnFirstFailure_; }
  const suite::types::TestCaseList& TestCases() const override { return testCases_; }
  std::vector<testrun::TestrunPtr> TestRuns() override;
  std::shared_ptr<const nlohmann::json> UserData() const override { return userData_; }

  std::shared_ptr<junitreporter::Reporter> JUnitReporter() const { return reporter_; }
  const std::string& PoolId() const { return poolId_; }
  std::chrono::system_clock::time_point TimeStarted() const { return timeStarted_; }

 private:
  friend std::shared_ptr<StartSuiteTask> NewStartSuiteTask(
      const std::string&, const std::string&, std::shared_ptr<const device::types::DevicePool>, suite::types::SuitePtr,
      std::shared_ptr<const nlohmann::json>, const config::Config&, bool, std::vector<filter::TestFilterPtr>,
      std::vector<std::string>);
  StartSuiteTask() = default;

  std::string taskId_, execId_, execTimestamp_;
  ExecutionStatus status_ GUARDED_BY(mu_) = ExecutionStatus::Ready;
  std::vector<testrun::TestrunPtr> testruns_ GUARDED_BY(mu_);
  suite::types::TestCaseList testCases_;
  std::string poolId_;
  std::shared_ptr<const device::types::DevicePool> pool_;
  suite::types::SuitePtr suite_;
  std::shared_ptr<const nlohmann::json> userData_;
  std::atomic<int64_t> execCounter_{0};
  std::shared_ptr<junitreporter::Reporter> reporter_;
  std::string reportPath_, testPath_;
  std::shared_ptr<CompletionQueue> completion_ = std::make_shared<CompletionQueue>(1);
  bool stopOnFirstFailure_ = false;
  std::chrono::system_clock::time_point timeStarted_{}, timeFinished_{};
  std::vector<filter::TestFilterPtr> testFilters_;
  std::vector<std::string> testCasesToSkip_;
  base::sync::Mutex mu_;
};

// Selects copies of the suite's test cases (with suite id, version, group id
// and report path set) that every filter accepts, in group then definition
// order. A task with nothing to run is complete from the start.
std::shared_ptr<StartSuiteTask> NewStartSuiteTask(const std::string& execId, const std::string& execTimestamp,
                                                  std::shared_ptr<const device::types::DevicePool> pool,
                                                  suite::types::SuitePtr suite,
                                                  std::shared_ptr<const nlohmann::json> userData,
                                                  const config::Config& conf, bool stopOnFirstFailure,
                                                  std::vector<filter::TestFilterPtr> filters,
                                                  std::vector<std::string> testsToSkip);

// Waits up to `limit` (on the default clock) for the runs' processes to
// end, then kills the process groups still running. Errors are joined by
// line breaks.
base::Status CancelRuns(const std::vector<testrun::TestrunPtr>& runs, std::chrono::nanoseconds limit);

}  // namespace vytrig::task
