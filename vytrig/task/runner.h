// Runnable tasks of orchestrated suite runs (hook actions, groups, tests)
// and the task runner that starts them on threads of their own, records
// their status and lets callers wait for or cancel them. Every operation of
// the runner is safe from any thread; its registry is guarded by a
// read-write lock that is never held while a task's own operation runs.
// The runner owns its relay, follow-up and collector threads and joins them
// when it is destroyed, which therefore waits for its tasks to end.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "base/queue/blocking_queue.h"
#include "base/result/result.h"
#include "base/threadset/thread_set.h"

namespace vytrig::task {

// One error value or none, delivered once by a task.
using TaskResult = std::optional<base::Error>;
using ResultQueue = base::BlockingQueue<TaskResult>;
using ResultQueuePtr = std::shared_ptr<ResultQueue>;

class Task_ {
 public:
  virtual ~Task_() = default;
  // Asks the task to stop; it delivers exactly one value on q once stopped.
  virtual base::Status Cancel(const ResultQueuePtr& q) = 0;
  // Starts the task; it delivers exactly one value on q when it has ended.
  virtual base::Status Execute(const ResultQueuePtr& q) = 0;
  virtual std::string String() = 0;
};
using RunnableTaskPtr = std::shared_ptr<Task_>;

enum class Status { Ready = 0, Running = 1, Cancelled = 2, Error = 3, Done = 4 };
std::string String(Status s);

struct StatusInfo {
  std::string Text;  // empty when not found
  TaskResult Err;
  bool Found = false;
};

class Runner {
 public:
  virtual ~Runner() = default;
  virtual base::Status Cancel(const RunnableTaskPtr& task, const ResultQueuePtr& q) = 0;
  virtual base::Status CancelAll(const ResultQueuePtr& q) = 0;
  virtual base::Status Run(const RunnableTaskPtr& task) = 0;
  virtual base::Status RunAll(const std::vector<RunnableTaskPtr>& tasks) = 0;
  virtual StatusInfo GetStatus(const RunnableTaskPtr& task) = 0;
  virtual base::Status Submit(const RunnableTaskPtr& task) = 0;
  virtual base::Status Wait(const RunnableTaskPtr& task) = 0;
};
using RunnerPtr = std::shared_ptr<Runner>;

RunnerPtr NewTaskRunner();

// Each non-empty error's text followed by "; ", as one error; none when
// there is nothing to join.
TaskResult JoinErrors(const std::vector<TaskResult>& errors);
inline TaskResult ToResult(const base::Status& s) { return s ? TaskResult() : TaskResult(s.error()); }
inline base::Status ToStatus(const TaskResult& r) {
  if (r) return base::Fail(*r);
  return {};
}

}  // namespace vytrig::task
