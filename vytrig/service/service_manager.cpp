#include "vytrig/service/service_manager.h"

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
  if (!executor_) executor_ = executor::NewExecutor(metrics_);
  return executor_;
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
