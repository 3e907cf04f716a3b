// The runner's registry of suite tasks by id, so that an early exit can
// cancel them all. One per process; every operation is safe from any
// thread, and the lock is held through CancelTasks so nothing is stored or
// searched while cancellation runs.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "base/result/result.h"
#include "vytrig/junitreporter/reporter.h"
#include "vytrig/task/suite_task.h"

namespace vytrig::task {

class TaskManager {
 public:
  virtual ~TaskManager() = default;
  virtual base::Status CancelTasks(std::chrono::nanoseconds limit) = 0;
  virtual void PutTask(TaskPtr task) = 0;
  virtual base::Result<TaskPtr> SearchTask(const std::string& id) = 0;
  virtual base::Status SendResults(TestTask& task, junitreporter::Reporter& reporter) = 0;
};
using TaskManagerPtr = std::shared_ptr<TaskManager>;

TaskManagerPtr NewTaskManager();

}  // namespace vytrig::task
