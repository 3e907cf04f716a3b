// The registry of the runner's long-lived singletons. It is made once with
// the configuration, the metrics client and the execution record; each
// component is created on first request, over the singletons that exist at
// that moment, and returned unchanged afterwards, whatever later calls pass.
// Callers therefore ask in dependency order. One lock serialises all
// operations.
#pragma once

#include <memory>
#include <mutex>

#include "vytrig/command/listeners/signalhandler/signal_handler.h"
#include "vytrig/config/config.h"
#include "vytrig/device/manager.h"
#include "vytrig/earlyExit/early_exit.h"
#include "vytrig/execution/execution.h"
#include "vytrig/executor/executor.h"
#include "vytrig/logger/logger.h"
#include "vytrig/metrics/types/metrics.h"
#include "vytrig/scheduler/scheduler.h"
#include "vytrig/suite/suite_manager.h"
#include "vytrig/task/runner.h"
#include "vytrig/task/task_manager.h"
#include "vytrig/vytserver/device/connectable/connectable.h"
#include "vytrig/vytserver/runtypes/run_context.h"
#include "vytrig/vytserver/testRunTracker/test_run_tracker.h"
#include "vytrig/vytserver/vyt_server.h"

namespace vytrig::service {

class ServiceManager {
 public:
  ServiceManager(config::ConfigPtr conf, metrics::MetricClientPtr metrics, std::shared_ptr<execution::Execution> exec,
                 executor::ExecutorOptions executorOptions = {})
      : conf_(std::move(conf)),
        metrics_(std::move(metrics)),
        exec_(std::move(exec)),
        executorOptions_(std::move(executorOptions)) {}
  virtual ~ServiceManager() = default;

  config::ConfigPtr Conf() const { return conf_; }
  // The metrics client handed to the components that send metrics.
  metrics::MetricClientPtr Metrics() const { return metrics_; }
  std::shared_ptr<execution::Execution> Exec() const { return exec_; }

  // The device manager from a copy of the configuration; a load error is
  // returned and the next call tries again.
  base::Result<std::shared_ptr<device::Manager>> DeviceManagerInstance();
  // Over the current server, task manager and task runner.
  std::shared_ptr<earlyExit::EarlyExitManager> EarlyExitManagerInstance(
      std::shared_ptr<vytserver::testRunTracker::TestRunTracker> tracker);
  // The executor of test-case processes, over the registry's metrics client.
  executor::ExecutorPtr ExecutorInstance();
  // Over the current device manager, executor, task manager and early-exit
  // manager.
  scheduler::SchedulerPtr SchedulerInstance(std::shared_ptr<const vytserver::config::ServerNetworkConfig> network,
                                            std::shared_ptr<vytserver::testRunTracker::TestRunTracker> tracker);
  // The callback server with the process's secret, not listening yet; in
  // debug mode when no tracker is given. Fails only when no secret can be
  // made.
  base::Result<std::shared_ptr<vytserver::VytServer>> ServerInstance(
      std::shared_ptr<vytserver::device::connectable::Manager> connectableManager,
      std::shared_ptr<vytserver::testRunTracker::TestRunTracker> tracker,
      std::shared_ptr<vytserver::runtypes::RunContext> debugContext, logger::LoggerPtr fileLogger,
      logger::LoggerPtr consoleLogger);
  // Over the current scheduler and early-exit manager (either may be null).
  std::shared_ptr<signalhandler::SignalHandler> SignalHandlerInstance();
  // The suite repository over the configuration's test path; an error is
  // returned and the next call tries again.
  base::Result<std::shared_ptr<suite::SuiteManager>> SuiteManagerInstance();
  task::TaskManagerPtr TaskManagerInstance();
  task::RunnerPtr TaskRunnerInstance();

 protected:
  std::mutex lock_;
  scheduler::SchedulerPtr scheduler_;
  std::shared_ptr<suite::SuiteManager> suiteManager_;
  executor::ExecutorPtr executor_;
  std::shared_ptr<vytserver::VytServer> server_;
  std::shared_ptr<device::Manager> deviceManager_;
  task::TaskManagerPtr taskManager_;
  config::ConfigPtr conf_;
  metrics::MetricClientPtr metrics_;
  std::shared_ptr<execution::Execution> exec_;
  std::shared_ptr<earlyExit::EarlyExitManager> earlyExitManager_;
  task::RunnerPtr taskRunner_;
  std::shared_ptr<signalhandler::SignalHandler> signalHandler_;
  executor::ExecutorOptions executorOptions_;
};

}  // namespace vytrig::service
