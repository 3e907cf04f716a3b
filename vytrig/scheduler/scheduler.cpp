#include "vytrig/scheduler/scheduler.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/clock/clock.h"
#include "base/queue/blocking_queue.h"
#include "base/threadset/thread_set.h"
#include "base/sync/mutex.h"
#include "vytrig/logger/logger.h"
#include "vytrig/testrun/testrun.h"
#include "vytrig/vytContext/context.h"

namespace vytrig::scheduler {

using logger::F;

namespace detail {

bool VersionCheckFlag(const std::string& suiteId, const std::string& suiteVersion) {
  if (suiteId == "Qavn") return true;
  if (suiteId != "Zlk") return false;
  auto dot = suiteVersion.find('.');
  // A version without a second part gives nothing to compare: no check.
  if (dot == std::string::npos) return false;
  std::string first = suiteVersion.substr(0, dot);
  std::string rest = suiteVersion.substr(dot + 1);
  std::string second = rest.substr(0, rest.find('.'));
  return first == "1" && second < "99";
}

std::string StopOnFirstFailureMessage(const std::string& testCaseId, const std::string& logFilePath) {
  return "\nVYT stopped tests execution because it detected a test case failure. This is done as per your selection "
         "made to stop VYT execution on first test failure.\nTo continue running tests even after test failure, run "
         "without the stop on first failure flag '-s' or '--stop-on-first-failure'. Please see below for more "
         "information on the failed test.\n\nTest case failed: " +
         testCaseId + "\nPath to Test Execution Logs: " + logFilePath;
}

}  // namespace detail

namespace {

// One pool's pending runs; a null entry stops its monitor.
struct PoolQueue {
  base::BlockingQueue<testrun::TestrunPtr> queue{0};
  std::thread monitor;
};

class Sched : public Scheduler {
 public:
  Sched(Dependencies d, SchedulerOptions o)
      : deps_(std::move(d)), options_(o), clock_(o.Clock ? *o.Clock : base::clock::Default()) {}
  ~Sched() override;

  void ScheduleTask(const task::TestTaskPtr& task) override;
  void StopScheduling() override;

 private:
  void EnqueueTest(const suite::types::TestCasePtr& tc, const task::TestTaskPtr& task,
                   const std::vector<suite::types::EnvironmentVariable>& env);
  void MonitorQueue(const std::string& poolId, PoolQueue* q);
  void ExecuteTest(testrun::TestrunPtr run, task::TestTaskPtr task, bool tookSlots);
  // Ends a run that can never get its resources, without executing it.
  void GiveUp(const testrun::TestrunPtr& run, const task::TestTaskPtr& task, const base::Error& cause);
  void CheckToStopOnFirstFailure(const testrun::Testrun& run);
  uint64_t ReleaseGeneration() EXCLUDES(releaseMu_);
  void NotifyRelease() EXCLUDES(releaseMu_);

  Dependencies deps_;
  SchedulerOptions options_;
  base::clock::Clock& clock_;

  base::sync::Mutex lock_;  // the enqueue lock
  std::map<std::string, std::unique_ptr<PoolQueue>> testsQueue_ GUARDED_BY(lock_);

  base::ThreadSet runThreads_;

  // Bumped whenever job slots are given back, so that a monitor whose
  // whole queue waits for busy resources sleeps instead of spinning.
  base::sync::Mutex releaseMu_;
  base::sync::CondVar releaseCv_;
  uint64_t releaseGen_ GUARDED_BY(releaseMu_) = 0;
  std::atomic<bool> closing_{false};
};

Sched::~Sched() {
  closing_ = true;
  // Joined outside the lock: a monitor's runs may stop the scheduling, which takes it.
  std::vector<PoolQueue*> queues;
  {
    base::sync::MutexLock lock(lock_);
    for (auto& [_, q] : testsQueue_) {
      q->queue.Push(nullptr);
      queues.push_back(q.get());
    }
  }
  NotifyRelease();
  for (PoolQueue* q : queues) {
    if (q->monitor.joinable()) q->monitor.join();
  }
  runThreads_.JoinAll();
}

void Sched::ScheduleTask(const task::TestTaskPtr& task) {
  const auto& skip = task->GetTestsToSkip();
  for (const auto& tc : task->TestCases()) {
    if (std::find(skip.begin(), skip.end(), tc->Id) != skip.end()) continue;
    EnqueueTest(tc, task, task->EnvironmentVariables());
  }
  task->CompletionNotifier()->Pop();
}

void Sched::StopScheduling() {
  { base::sync::MutexLock lock(lock_); }
  deps_.TaskExecutor->StopExecution();
}

void Sched::EnqueueTest(const suite::types::TestCasePtr& tc, const task::TestTaskPtr& task,
                        const std::vector<suite::types::EnvironmentVariable>& env) {
  base::sync::MutexLock lock(lock_);
  const std::string poolId = task->DevicePool() ? task->DevicePool()->Id : "";
  auto& slot = testsQueue_[poolId];
  if (!slot) {
    slot = std::make_unique<PoolQueue>();
    PoolQueue* q = slot.get();
    q->monitor = std::thread([this, poolId, q] { MonitorQueue(poolId, q); });
  }
  logger::Default()->Debug("enqueing test", {F("executionId", task->ExecutionId()), F("testCaseId", tc->Id)});
  auto run = testrun::NewTestrun(task->ExecutionId(), task->ExecutionTimestamp(), task->TaskId(), tc,
                                 task->UserData(), task->IsValidationSuite(), env, *deps_.ServerNetworkConfig,
                                 vytContext::NewContext());
  task->AddTestRun(run);
  slot->queue.Push(run);
}

uint64_t Sched::ReleaseGeneration() {
  base::sync::MutexLock lock(releaseMu_);
  return releaseGen_;
}

void Sched::NotifyRelease() {
  {
    base::sync::MutexLock lock(releaseMu_);
    ++releaseGen_;
  }
  releaseCv_.NotifyAll();
}

void Sched::MonitorQueue(const std::string& poolId, PoolQueue* q) {
  auto def = logger::Default();
  size_t putBacks = 0;
  uint64_t seenGen = ReleaseGeneration();
  while (true) {
    testrun::TestrunPtr run = q->queue.Pop();
    if (!run) return;
    auto found = deps_.TaskManager->SearchTask(run->TaskId);
    task::TestTaskPtr task = found ? std::dynamic_pointer_cast<task::TestTask>(*found) : nullptr;
    if (!task) {
      def->Error("unable to find corresponding task", {F("taskId", run->TaskId)});
      continue;
    }
    const auto& tc = *run->TestCaseRecord;
    def->Debug("Got test to execute", {F("executionId", task->ExecutionId()), F("testCaseId", tc.Id)});

    if (tc.RequiresDUT) {
      auto dev = deps_.DevManager->TakeDevice(poolId, std::chrono::milliseconds(1000000000000LL));
      if (!dev) {
        def->Debug("failed to lock device, putting testCase back in queue",
                   {F("executionId", task->ExecutionId()), F("testCaseId", tc.Id), F("devicePoolId", poolId)});
        q->queue.Push(run);
        continue;
      }
      def->Debug("Got device to execute test", {F("executionId", task->ExecutionId()), F("testCaseId", tc.Id),
                                                F("poolId", poolId), F("deviceId", dev->Id)});
      run->SetDevice(*dev);
    }
    auto giveDeviceBack = [&] {
      if (tc.RequiresDUT && run->Device) (void)deps_.DevManager->PutDevice(*run->Device, poolId);
    };

    bool tookSlots = false;
    if (run->Device && !run->Device->PairedResource.empty()) {
      auto res = deps_.DevManager->GetGlobalResourcesById({run->Device->PairedResource});
      if (!res) {
        // Resource devices are fixed at start-up: an unknown id never
        // appears, so waiting in the queue would never end.
        giveDeviceBack();
        GiveUp(run, task, res.error());
        continue;
      }
      device::types::GlobalResourceDevice paired = res->front();
      if (!tc.RequiredResources.empty()) paired.Name = tc.RequiredResources.front().Name;
      run->MatchedResources = device::types::MatchedGlobalResourceDevices{{std::move(paired)}};
    } else if (!tc.RequiredResources.empty()) {
      auto required = testrun::DeviceRequirements(tc);
      auto matched = deps_.DevManager->MatchAndTakeGlobalResources(required);
      if (!matched) {
        giveDeviceBack();
        if (auto ever = deps_.DevManager->CanEverMatchGlobalResources(required); !ever) {
          GiveUp(run, task, ever.error());
          continue;
        }
        q->queue.Push(run);
        // Every queued run has been tried since the last start: wait for
        // slots to come back rather than spin.
        if (++putBacks > q->queue.Size()) {
          base::sync::MutexLock lock(releaseMu_);
          releaseCv_.WaitFor(releaseMu_, clock_, options_.BusyRetry,
                             [&]() REQUIRES(releaseMu_) { return releaseGen_ != seenGen || closing_; });
          seenGen = releaseGen_;
          putBacks = 0;
        }
        continue;
      }
      run->MatchedResources = std::move(*matched);
      tookSlots = true;
    }
    putBacks = 0;
    run->DevicePool = task->DevicePool();
    runThreads_.Spawn([this, run, task, tookSlots] { ExecuteTest(run, task, tookSlots); });
    clock_.SleepFor(options_.StartGap);
  }
}

void Sched::GiveUp(const testrun::TestrunPtr& run, const task::TestTaskPtr& task, const base::Error& cause) {
  const auto& tc = *run->TestCaseRecord;
  run->DevicePool = task->DevicePool();
  run->FailedToRunError = base::Error::Wrap("failed to setup before running test", cause);
  run->SetReport({testrun::ExecutionResult::ExecutionError});
  if (!run->IsValidationSuite) {
    logger::Default()->Error(run->FailedToRunError->What(),
                             {F("executionId", task->ExecutionId()), F("suiteId", tc.SuiteId),
                              F("groupId", tc.GroupId), F("testCaseId", tc.Id)});
  }
  if (task->StopOnFirstFailureFlag()) CheckToStopOnFirstFailure(*run);
  task->AddResult(run);
}

void Sched::ExecuteTest(testrun::TestrunPtr run, task::TestTaskPtr task, bool tookSlots) {
  auto def = logger::Default();
  const auto& tc = *run->TestCaseRecord;
  const std::string poolId = task->DevicePool() ? task->DevicePool()->Id : "";
  logger::Fields fields{F("executionId", task->ExecutionId()), F("suiteId", tc.SuiteId), F("groupId", tc.GroupId),
                        F("testCaseId", tc.Id)};
  run->DevicePool = task->DevicePool();
  run->SetStartTime(std::chrono::system_clock::now());

  if (auto stored = deps_.TestRunTracker->StoreTestRun(tc.UniqueId, run); !stored) {
    run->FailedToRunError = base::Error::Wrap("failed to setup before running test", stored.error());
    run->SetReport({testrun::ExecutionResult::ExecutionError});
    // Not removed afterwards: the stored entry belongs to another run.
    if (!run->IsValidationSuite) def->Error(run->FailedToRunError->What(), fields);
  } else {
    if (auto s = deps_.TaskExecutor->Execute(*run, detail::VersionCheckFlag(tc.SuiteId, tc.SuiteVersion)); !s) {
      def->Error("failed to run test with error: " + s.error().What(), fields);
    }
    if (auto s = deps_.TestRunTracker->DeleteTestRun(tc.UniqueId); !s) {
      def->Error("failed to delete test run: " + s.error().What(), fields);
    }
  }

  if (tc.RequiresDUT && run->Device) {
    def->Debug("adding device back",
               {F("executionId", task->ExecutionId()), F("poolId", poolId), F("deviceId", run->Device->Id)});
    if (auto s = deps_.DevManager->PutDevice(*run->Device, poolId); !s) {
      def->Error(fmt::format("cannot put device back to device pool: {}", run->Device->PoolId),
                 {F("executionId", task->ExecutionId()), F("poolId", poolId), F("deviceId", run->Device->Id)});
    }
  }
  // Only slots that were taken go back: a paired resource device takes none.
  if (tookSlots && run->MatchedResources) {
    deps_.DevManager->PutGlobalResources(testrun::DeviceRequirements(tc), *run->MatchedResources);
    NotifyRelease();
  }
  if (task->StopOnFirstFailureFlag()) CheckToStopOnFirstFailure(*run);
  task->AddResult(run);
}

void Sched::CheckToStopOnFirstFailure(const testrun::Testrun& run) {
  auto report = run.Report();
  if (!report) return;
  auto r = report->Result;
  bool failed = r == testrun::ExecutionResult::Failed || r == testrun::ExecutionResult::ExecutionError ||
                r == testrun::ExecutionResult::TimedOut;
  if (!failed || deps_.TestRunTracker->ShouldAllTestRunsStop()) return;
  StopScheduling();
  if (!deps_.EarlyExit) return;
  const auto& tc = *run.TestCaseRecord;
  deps_.EarlyExit->CleanUpAndExit(
      "Stopped On First Failure",
      detail::StopOnFirstFailureMessage(
          tc.Id, executor::detail::TestLogFilePath(tc.ReportPath, run.ExecTimestamp, tc.GroupId, tc.Id)));
}

}  // namespace

SchedulerPtr NewScheduler(Dependencies deps, SchedulerOptions options) {
  return std::make_shared<Sched>(std::move(deps), options);
}

}  // namespace vytrig::scheduler
