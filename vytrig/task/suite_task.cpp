#include "vytrig/task/suite_task.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "base/clock/clock.h"
#include "base/result/sys_error.h"
#include "base/uuid/uuid.h"

namespace vytrig::task {

std::string String(ExecutionStatus s) {
  switch (s) {
    case ExecutionStatus::Ready:
      return "Task is ready to start";
    case ExecutionStatus::Running:
      return "Task is running";
    case ExecutionStatus::Completed:
      return "Task is completed";
    case ExecutionStatus::Cancelled:
      return "Task is cancelled";
  }
  return "";
}

std::shared_ptr<StartSuiteTask> NewStartSuiteTask(const std::string& execId, const std::string& execTimestamp,
                                                  std::shared_ptr<const device::types::DevicePool> pool,
                                                  suite::types::SuitePtr suite,
                                                  std::shared_ptr<const nlohmann::json> userData,
                                                  const config::Config& conf, bool stopOnFirstFailure,
                                                  std::vector<filter::TestFilterPtr> filters,
                                                  std::vector<std::string> testsToSkip) {
  std::shared_ptr<StartSuiteTask> t(new StartSuiteTask());
  for (auto& g : suite->Groups) {
    for (auto& tc : g->TestCases) tc->ReportPath = conf.ReportPath;
  }
  for (auto& g : suite->Groups) {
    for (auto& tc : g->TestCases) {
      auto copy = std::make_shared<suite::types::TestCase>(*tc);
      copy->SuiteId = suite->Id;
      copy->GroupId = g->Id;
      copy->ReportPath = conf.ReportPath;
      copy->SuiteVersion = suite->Version;
      filter::Context ctx{copy.get(), pool.get()};
      bool keep = std::all_of(filters.begin(), filters.end(), [&](const auto& f) { return f->Filter(ctx); });
      if (keep) t->testCases_.push_back(std::move(copy));
    }
  }
  junitreporter::ReportInput in;
  in.ExecutionId = execId;
  in.ReportPath = conf.ReportPath;
  in.Suite = {suite->Id, suite->Title, suite->Version, suite->AbsPath, suite->IsValidationSuite};
  in.StartTime = std::chrono::system_clock::now();
  t->reporter_ = junitreporter::NewReporter(std::move(in), nullptr);

  t->taskId_ = base::uuid::NewV1();
  t->execId_ = execId;
  t->execTimestamp_ = execTimestamp;
  t->poolId_ = pool ? pool->Id : "";
  t->pool_ = std::move(pool);
  t->suite_ = std::move(suite);
  t->userData_ = std::move(userData);
  t->reportPath_ = conf.ReportPath;
  t->testPath_ = conf.TestPath;
  t->timeStarted_ = std::chrono::system_clock::now();
  t->testFilters_ = std::move(filters);
  t->testCasesToSkip_ = std::move(testsToSkip);
  t->stopOnFirstFailure_ = stopOnFirstFailure;
  int64_t count = 0;
  for (const auto& tc : t->testCases_) {
    if (std::find(t->testCasesToSkip_.begin(), t->testCasesToSkip_.end(), tc->Id) == t->testCasesToSkip_.end()) {
      ++count;
    }
  }
  t->execCounter_ = count;
  if (count == 0) {
    t->timeFinished_ = t->timeStarted_;
    t->completion_->Push(0);
  }
  return t;
}

const std::vector<suite::types::EnvironmentVariable>& StartSuiteTask::EnvironmentVariables() const {
  return suite_->EnvironmentVariables;
}

bool StartSuiteTask::IsValidationSuite() const { return suite_->IsValidationSuite; }

bool StartSuiteTask::IsCanceled() {
  base::sync::MutexLock lock(mu_);
  return status_ == ExecutionStatus::Cancelled;
}

bool StartSuiteTask::IsCompleted() {
  base::sync::MutexLock lock(mu_);
  return status_ == ExecutionStatus::Completed;
}

void StartSuiteTask::AddTestRun(const testrun::TestrunPtr& run) {
  base::sync::MutexLock lock(mu_);
  testruns_.push_back(run);
}

std::vector<testrun::TestrunPtr> StartSuiteTask::TestRuns() {
  base::sync::MutexLock lock(mu_);
  return testruns_;
}

void StartSuiteTask::AddResult(const testrun::TestrunPtr&) {
  base::sync::MutexLock lock(mu_);
  if (execCounter_.fetch_sub(1) - 1 == 0) {
    timeFinished_ = std::chrono::system_clock::now();
    // Capacity 1 and one delivery per task: this never blocks.
    completion_->Push(0);
  }
}

base::Status StartSuiteTask::Cancel(std::chrono::nanoseconds limit) {
  std::vector<testrun::TestrunPtr> snapshot;
  {
    base::sync::MutexLock lock(mu_);
    status_ = ExecutionStatus::Cancelled;
    snapshot = testruns_;
  }
  return CancelRuns(snapshot, limit);
}

base::Status CancelRuns(const std::vector<testrun::TestrunPtr>& runs, std::chrono::nanoseconds limit) {
  std::vector<std::string> errors;
  // One deadline for all, so the runs are waited for one after another and
  // the whole cancel still ends at the limit.
  const auto deadline = base::clock::Default().DeadlineAfter(limit);
  for (const auto& run : runs) {
    if (run->WaitForExit(deadline)) continue;
    pid_t pid = run->PID();
    if (pid == 0) continue;
    // The executor has not reaped the child while PID is set, so its
    // group id cannot have been reused: the whole group goes.
    if (::kill(-pid, SIGKILL) != 0 && errno != ESRCH) {
      errors.push_back(fmt::format("failed to cancel test case {} with error: {}",
                                   run->TestCaseRecord ? run->TestCaseRecord->Id : "", base::ErrnoText(errno)));
    }
  }
  std::string joined;
  for (const auto& e : errors) {
    if (!joined.empty()) joined += "\n";
    joined += e;
  }
  if (joined.empty()) return {};
  return base::Fail(joined);
}

}  // namespace vytrig::task
