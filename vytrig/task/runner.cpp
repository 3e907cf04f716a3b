#include "vytrig/task/runner.h"

#include "base/sync/mutex.h"

namespace vytrig::task {

std::string String(Status s) {
  switch (s) {
    case Status::Ready:
      return "Ready";
    case Status::Running:
      return "Running";
    case Status::Cancelled:
      return "Cancelled";
    case Status::Error:
      return "Error";
    case Status::Done:
      return "Done";
  }
  return "";
}

TaskResult JoinErrors(const std::vector<TaskResult>& errors) {
  std::string text;
  for (const auto& e : errors) {
    if (e && !e->What().empty()) text += e->What() + "; ";
  }
  if (text.empty()) return std::nullopt;
  return base::Error(text);
}

namespace {

// The recorded state of one submitted task and its published end.
class TaskInfo {
 public:
  void SetStatus(Status s) {
    base::sync::MutexLock lock(mu_);
    status_ = s;
  }
  Status GetStatus() {
    base::sync::MutexLock lock(mu_);
    return status_;
  }
  TaskResult Err() {
    base::sync::MutexLock lock(mu_);
    return err_;
  }
  void Finish(TaskResult r) {
    {
      base::sync::MutexLock lock(mu_);
      status_ = r ? Status::Error : Status::Done;
      err_ = r;
      done_ = true;
    }
    cv_.NotifyAll();
  }
  TaskResult WaitEnd() {
    base::sync::MutexLock lock(mu_);
    cv_.Wait(mu_, [&]() REQUIRES(mu_) { return done_; });
    return err_;
  }

 private:
  base::sync::Mutex mu_;
  base::sync::CondVar cv_;
  Status status_ GUARDED_BY(mu_) = Status::Ready;
  TaskResult err_ GUARDED_BY(mu_);
  bool done_ GUARDED_BY(mu_) = false;
};

class TaskRunner : public Runner {
 public:
  ~TaskRunner() override { threads_.JoinAll(); }

  base::Status Submit(const RunnableTaskPtr& task) override {
    auto q = std::make_shared<ResultQueue>(1);
    auto info = std::make_shared<TaskInfo>();
    {
      base::sync::WriterLock lock(mu_);
      taskInfoMap_[task.get()] = {task, info};
    }
    info->SetStatus(Status::Running);
    auto started = task->Execute(q);
    threads_.Spawn([q, info] { info->Finish(q->Pop()); });
    return started;
  }

  base::Status Wait(const RunnableTaskPtr& task) override {
    auto info = Find(task);
    if (!info) return base::Fail("task not found");
    return ToStatus(info->WaitEnd());
  }

  base::Status Run(const RunnableTaskPtr& task) override {
    if (auto s = Submit(task); !s) return s;
    return Wait(task);
  }

  base::Status RunAll(const std::vector<RunnableTaskPtr>& tasks) override {
    std::vector<TaskResult> results;
    for (const auto& t : tasks) results.push_back(ToResult(Submit(t)));
    for (const auto& t : tasks) results.push_back(ToResult(Wait(t)));
    return ToStatus(JoinErrors(results));
  }

  base::Status Cancel(const RunnableTaskPtr& task, const ResultQueuePtr& q) override {
    auto info = Find(task);
    if (!info) {
      base::Error err("task not found");
      q->Push(err);
      return base::Fail(err);
    }
    auto st = info->GetStatus();
    if (st != Status::Ready && st != Status::Running) {
      q->Push(std::nullopt);
      return {};
    }
    auto r = task->Cancel(q);
    threads_.Spawn([info] {
      info->WaitEnd();
      info->SetStatus(Status::Cancelled);
    });
    return r;
  }

  base::Status CancelAll(const ResultQueuePtr& q) override {
    std::vector<RunnableTaskPtr> snapshot;
    {
      base::sync::ReaderLock lock(mu_);
      for (const auto& [_, entry] : taskInfoMap_) snapshot.push_back(entry.first);
    }
    std::vector<ResultQueuePtr> queues;
    std::vector<TaskResult> results;
    for (const auto& t : snapshot) {
      queues.push_back(std::make_shared<ResultQueue>(1));
      results.push_back(ToResult(Cancel(t, queues.back())));
    }
    threads_.Spawn([queues, q] {
      std::vector<TaskResult> delivered;
      for (const auto& each : queues) delivered.push_back(each->Pop());
      q->Push(JoinErrors(delivered));
    });
    return ToStatus(JoinErrors(results));
  }

  StatusInfo GetStatus(const RunnableTaskPtr& task) override {
    auto info = Find(task);
    if (!info) return {};
    return {String(info->GetStatus()), info->Err(), true};
  }

 private:
  std::shared_ptr<TaskInfo> Find(const RunnableTaskPtr& task) {
    base::sync::ReaderLock lock(mu_);
    auto it = taskInfoMap_.find(task.get());
    return it == taskInfoMap_.end() ? nullptr : it->second.second;
  }

  base::sync::SharedMutex mu_;
  std::map<Task_*, std::pair<RunnableTaskPtr, std::shared_ptr<TaskInfo>>> taskInfoMap_ GUARDED_BY(mu_);
  base::ThreadSet threads_;
};

}  // namespace

RunnerPtr NewTaskRunner() { return std::make_shared<TaskRunner>(); }

}  // namespace vytrig::task
