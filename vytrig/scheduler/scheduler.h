// Runs the test cases of suite tasks on the devices of their pools: one
// FIFO queue and one monitor thread per pool, one thread per started run.
// The monitor gives each run a free device and its resource devices, the
// run thread executes it, gives everything back and counts the task down.
// ScheduleTask blocks until its task has completed. All operations are safe
// from any thread; the scheduler owns its threads and joins them when it is
// destroyed (no run may still be waiting for a device then).
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/clock/clock.h"
#include "vytrig/device/manager.h"
#include "vytrig/executor/executor.h"
#include "vytrig/task/suite_task.h"
#include "vytrig/task/task_manager.h"
#include "vytrig/vytserver/config/server_network_config.h"
#include "vytrig/vytserver/testRunTracker/test_run_tracker.h"

namespace vytrig::scheduler {

// What a stop on the first failure needs of the process's early exit.
class EarlyExitManager {
 public:
  virtual ~EarlyExitManager() = default;
  virtual void CleanUpAndExit(const std::string& reason, const std::string& message) = 0;
};

class Scheduler {
 public:
  virtual ~Scheduler() = default;
  virtual void ScheduleTask(const task::TestTaskPtr& task) = 0;
  // Waits for an enqueue in progress, then stops the executor for good;
  // queued runs still take their devices and are counted, but end at once.
  virtual void StopScheduling() = 0;
};
using SchedulerPtr = std::shared_ptr<Scheduler>;

struct SchedulerOptions {
  // Pause after every started run of a pool.
  std::chrono::milliseconds StartGap{100};
  // Longest wait of a monitor whose whole queue waits for busy resources
  // before it tries again without a release having been seen.
  std::chrono::milliseconds BusyRetry{1000};
  // Paces starts and bounds the busy wait; the default clock when null.
  base::clock::Clock* Clock = nullptr;
};

struct Dependencies {
  std::shared_ptr<device::Manager> DevManager;
  executor::ExecutorPtr TaskExecutor;
  task::TaskManagerPtr TaskManager;
  std::shared_ptr<EarlyExitManager> EarlyExit;  // may be null: no early exit
  std::shared_ptr<const vytserver::config::ServerNetworkConfig> ServerNetworkConfig;
  std::shared_ptr<vytserver::testRunTracker::TestRunTracker> TestRunTracker;
};

SchedulerPtr NewScheduler(Dependencies deps, SchedulerOptions options = {});

namespace detail {
// Whether the executor checks the test program's version before a run.
bool VersionCheckFlag(const std::string& suiteId, const std::string& suiteVersion);
// The message of a stop on the first failure.
std::string StopOnFirstFailureMessage(const std::string& testCaseId, const std::string& logFilePath);
}  // namespace detail

}  // namespace vytrig::scheduler
