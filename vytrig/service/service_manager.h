// The registry of the runner's long-lived singletons. It is made once with
// the configuration, the metrics client and the execution record; each
// component is created on first request, over the singletons that exist at
// that moment, and returned unchanged afterwards. One lock serialises all
// operations.
#pragma once

#include <memory>
#include <mutex>

#include "vytrig/config/config.h"
#include "vytrig/device/manager.h"
#include "vytrig/execution/execution.h"
#include "vytrig/metrics/types/metrics.h"
#include "vytrig/executor/executor.h"
#include "vytrig/suite/suite_manager.h"
#include "vytrig/task/runner.h"
#include "vytrig/task/task_manager.h"

namespace vytrig::service {

class ServiceManager {
 public:
  ServiceManager(config::ConfigPtr conf, metrics::MetricClientPtr metrics, std::shared_ptr<execution::Execution> exec)
      : conf_(std::move(conf)), metrics_(std::move(metrics)), exec_(std::move(exec)) {}
  virtual ~ServiceManager() = default;

  config::ConfigPtr Conf() const { return conf_; }
  // The metrics client handed to the components that send metrics.
  metrics::MetricClientPtr Metrics() const { return metrics_; }
  std::shared_ptr<execution::Execution> Exec() const { return exec_; }

  // The device manager from a copy of the configuration; a load error is
  // returned and the next call tries again.
  base::Result<std::shared_ptr<device::Manager>> DeviceManagerInstance();
  // The suite repository over the configuration's test path; an error is
  // returned and the next call tries again.
  base::Result<std::shared_ptr<suite::SuiteManager>> SuiteManagerInstance();
  // The executor of test-case processes, over the registry's metrics client.
  executor::ExecutorPtr ExecutorInstance();
  task::TaskManagerPtr TaskManagerInstance();
  task::RunnerPtr TaskRunnerInstance();

 protected:
  std::mutex lock_;
  config::ConfigPtr conf_;
  metrics::MetricClientPtr metrics_;
  std::shared_ptr<execution::Execution> exec_;
  std::shared_ptr<device::Manager> deviceManager_;
  std::shared_ptr<suite::SuiteManager> suiteManager_;
  executor::ExecutorPtr executor_;
  task::TaskManagerPtr taskManager_;
  task::RunnerPtr taskRunner_;
};

}  // namespace vytrig::service
