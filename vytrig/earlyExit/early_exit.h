// Cleans up running test work on an interrupt and, on a stop on first
// failure, also ends the process with its own exit code after marking the
// execution record, printing the summary and flushing the metrics. One per
// process. CleanUpAndExit may be called from any thread; its lock is held
// for the whole call, so a second caller waits and, after a stop on first
// failure, never proceeds.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "vytrig/execution/execution.h"
#include "vytrig/metrics/types/metrics.h"
#include "vytrig/scheduler/scheduler.h"
#include "vytrig/task/runner.h"
#include "vytrig/task/task_manager.h"
#include "vytrig/vytserver/testRunTracker/test_run_tracker.h"
#include "vytrig/vytserver/vyt_server.h"

namespace vytrig::earlyExit {

// The reasons CleanUpAndExit is given.
inline constexpr const char* kUserInterrupt = "User Interrupt";
inline constexpr const char* kStoppedOnFirstFailure = "Stopped On First Failure";

class EarlyExitManager : public scheduler::EarlyExitManager {
 public:
  virtual void SetIsFullSuite(bool isFullSuite) = 0;
};

struct Dependencies {
  std::shared_ptr<vytserver::VytServer> Server;
  metrics::MetricClientPtr Metrics;
  std::shared_ptr<execution::Execution> Exec;
  task::TaskManagerPtr TaskManager;
  std::shared_ptr<vytserver::testRunTracker::TestRunTracker> TestRunTracker;
  task::RunnerPtr TaskRunner;
};

struct Options {
  // How long the managed suite tasks may take to answer a cancellation.
  std::chrono::nanoseconds CancelLimit = std::chrono::seconds(300);
  // Ends the process; tests replace it.
  std::function<void(int code)> Exit;
};

std::shared_ptr<EarlyExitManager> NewEarlyExitManager(Dependencies deps, Options options = {});

}  // namespace vytrig::earlyExit
