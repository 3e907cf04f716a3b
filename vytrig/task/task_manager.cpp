#include "vytrig/task/task_manager.h"

#include <thread>
#include <vector>

#include "base/sync/mutex.h"

namespace vytrig::task {

namespace {

std::string JoinLines(const std::vector<std::string>& errors) {
  std::string joined;
  for (const auto& e : errors) {
    if (e.empty()) continue;
    if (!joined.empty()) joined += "\n";
    joined += e;
  }
  return joined;
}

class TaskMgr : public TaskManager {
 public:
  base::Status CancelTasks(std::chrono::nanoseconds limit) override {
    base::sync::MutexLock lock(mu_);
    std::vector<std::string> errors(tasks_.size());
    std::vector<std::thread> threads;
    size_t i = 0;
    for (auto& [id, t] : tasks_) {
      threads.emplace_back([&errors, t = t, i, limit] {
        if (auto s = t->Cancel(limit); !s) errors[i] = s.error().What();
      });
      ++i;
    }
    for (auto& t : threads) t.join();
    std::string joined = JoinLines(errors);
    if (joined.empty()) return {};
    return base::Fail(joined);
  }

  void PutTask(TaskPtr task) override {
    base::sync::MutexLock lock(mu_);
    tasks_[task->TaskId()] = std::move(task);
  }

  base::Result<TaskPtr> SearchTask(const std::string& id) override {
    base::sync::MutexLock lock(mu_);
    auto it = tasks_.find(id);
    if (it == tasks_.end()) return base::Fail("taskId not exist");
    return it->second;
  }

  base::Status SendResults(TestTask& task, junitreporter::Reporter& reporter) override {
    std::vector<std::string> errors;
    for (const auto& run : task.TestRuns()) {
      if (auto s = testrun::AddTestResult(reporter, *run); !s) errors.push_back(s.error().What());
    }
    std::string joined = JoinLines(errors);
    if (joined.empty()) return {};
    return base::Fail(joined);
  }

 private:
  base::sync::Mutex mu_;
  std::map<std::string, TaskPtr> tasks_ GUARDED_BY(mu_);
};

}  // namespace

TaskManagerPtr NewTaskManager() { return std::make_shared<TaskMgr>(); }

}  // namespace vytrig::task
