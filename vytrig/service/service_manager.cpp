#include "vytrig/service/service_manager.h"

#include "vytrig/junitreporter/testlevel/test_level_reporter.h"
#include "vytrig/vytserver/suiteresults/suite_results.h"

namespace vytrig::service {

base::Result<std::shared_ptr<device::Manager>> ServiceManager::DeviceManagerInstance() {
  std::lock_guard lock(lock_);
  if (!deviceManager_) {
    config::Config copy = *conf_;
    auto m = device::LocalDeviceManagerInstance(copy);
    if (!m) return base::Fail(m.error());
    deviceManager_ = *m;
  }
  return deviceManager_;
}

std::shared_ptr<earlyExit::EarlyExitManager> ServiceManager::EarlyExitManagerInstance(
    std::shared_ptr<vytserver::testRunTracker::TestRunTracker> tracker) {
  std::lock_guard lock(lock_);
  if (!earlyExitManager_) {
    earlyExitManager_ =
        earlyExit::NewEarlyExitManager({server_, metrics_, exec_, taskManager_, std::move(tracker), taskRunner_});
  }
  return earlyExitManager_;
}

base::Result<std::shared_ptr<suite::SuiteManager>> ServiceManager::SuiteManagerInstance() {
  std::lock_guard lock(lock_);
  if (!suiteManager_) {
    auto m = suite::NewSuiteManager(conf_->TestPath);
    if (!m) return base::Fail(m.error());
    suiteManager_ = *m;
  }
  return suiteManager_;
}

executor::ExecutorPtr ServiceManager::ExecutorInstance() {
  std::lock_guard lock(lock_);
  if (!executor_) executor_ = executor::NewExecutor(metrics_, executorOptions_);
  return executor_;
}

scheduler::SchedulerPtr ServiceManager::SchedulerInstance(
    std::shared_ptr<const vytserver::config::ServerNetworkConfig> network,
    std::shared_ptr<vytserver::testRunTracker::TestRunTracker> tracker) {
  std::lock_guard lock(lock_);
  if (!scheduler_) {
    scheduler::Dependencies deps;
    deps.DevManager = deviceManager_;
    deps.TaskExecutor = executor_;
    deps.TaskManager = taskManager_;
    deps.EarlyExit = earlyExitManager_;
    deps.ServerNetworkConfig = std::move(network);
    deps.TestRunTracker = std::move(tracker);
    scheduler_ = scheduler::NewScheduler(std::move(deps));
  }
  return scheduler_;
}

base::Result<std::shared_ptr<vytserver::VytServer>> ServiceManager::ServerInstance(
    std::shared_ptr<vytserver::device::connectable::Manager> connectableManager,
    std::shared_ptr<vytserver::testRunTracker::TestRunTracker> tracker,
    std::shared_ptr<vytserver::runtypes::RunContext> debugContext, logger::LoggerPtr fileLogger,
    logger::LoggerPtr consoleLogger) {
  std::lock_guard lock(lock_);
  if (!server_) {
    auto config = vytserver::config::NewServerConfig(consoleLogger, fileLogger, std::move(tracker),
                                                     std::move(connectableManager), std::move(debugContext));
    if (!config) return base::Fail(config.error());
    auto results = std::make_shared<vytserver::suiteresults::SuiteResults>(
        junitreporter::testlevel::NewTestLevelReporter((*config)->FileLogger()));
    server_ = vytserver::NewVytServer(*config, std::move(results));
  }
  return server_;
}

std::shared_ptr<signalhandler::SignalHandler> ServiceManager::SignalHandlerInstance() {
  std::lock_guard lock(lock_);
  if (!signalHandler_) signalHandler_ = signalhandler::NewSignalHandler(scheduler_, earlyExitManager_);
  return signalHandler_;
}

task::TaskManagerPtr ServiceManager::TaskManagerInstance() {
  std::lock_guard lock(lock_);
  if (!taskManager_) taskManager_ = task::NewTaskManager();
  return taskManager_;
}

task::RunnerPtr ServiceManager::TaskRunnerInstance() {
  std::lock_guard lock(lock_);
  if (!taskRunner_) taskRunner_ = task::NewTaskRunner();
  return taskRunner_;
}

}  // namespace vytrig::service
