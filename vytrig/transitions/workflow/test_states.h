// State types for the engine's tests, not part of the library:
//   "Task"  returns what its object says ("Next", "End", "Error", "Fail"),
//           first setting every member of "Set" in the context and
//           publishing "Say" as an INFO log;
//   "Meet"  waits until "Count" executions have arrived at it, proving that
//           they run at once (gives up with a Fail after a generous bound
//           instead of hanging the test);
//   "Hold"  waits until the test opens its gate;
//   "Throw" raises an exception, as a panicking state does.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "vytrig/transitions/workflow/builtin_states.h"
#include "vytrig/transitions/workflow/json_text.h"
#include "vytrig/transitions/workflow/manager.h"

namespace vytrig::workflow::testing {

inline constexpr auto kHangGuard = std::chrono::seconds(60);

class TaskState : public State {
 public:
  explicit TaskState(nlohmann::json obj) : obj_(std::move(obj)) {}
  ExecutionResult Execute(const ContextPtr& ctx, const EventBusPtr& bus) const override {
    if (auto set = obj_.find("Set"); set != obj_.end()) {
      for (const auto& [k, v] : set->items()) ctx->Set(k, Value(v));
    }
    if (obj_.contains("Say")) PublishLog(*bus, "INFO", obj_["Say"].get<std::string>());
    ExecutionResult r;
    r.Next = obj_.value("Next", "");
    r.End = obj_.value("End", false);
    r.Error = obj_.value("Error", "");
    r.Fail = obj_.value("Fail", "");
    return r;
  }
  std::vector<std::string> PossibleNextStates() const override { return {obj_.value("Next", "")}; }

 private:
  nlohmann::json obj_;
};

struct TaskBuilder : StateBuilder {
  base::Result<StatePtr> FromJson(std::string_view json, const StateFactoryPtr&) const override {
    auto obj = detail::ObjectOf(json);
    if (!obj) return base::Fail(obj.error());
    return std::make_shared<TaskState>(*obj);
  }
};

// Counts arrivals; every waiter is released once the count is reached.
class Rendezvous {
 public:
  bool ArriveAndWait(int count) {
    std::unique_lock lock(mu_);
    ++arrived_;
    cv_.notify_all();
    return cv_.wait_for(lock, kHangGuard, [&] { return arrived_ >= count; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int arrived_ = 0;
};

class Gate {
 public:
  void Open() {
    std::lock_guard lock(mu_);
    open_ = true;
    cv_.notify_all();
  }
  bool Wait() {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, kHangGuard, [&] { return open_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
};

class WaitingState : public State {
 public:
  WaitingState(std::function<bool()> wait, std::string next) : wait_(std::move(wait)), next_(std::move(next)) {}
  ExecutionResult Execute(const ContextPtr&, const EventBusPtr&) const override {
    ExecutionResult r;
    r.Next = next_;
    if (!wait_()) r.Fail = "gave up waiting";
    return r;
  }
  std::vector<std::string> PossibleNextStates() const override { return {next_}; }

 private:
  std::function<bool()> wait_;
  std::string next_;
};

struct MeetBuilder : StateBuilder {
  explicit MeetBuilder(Rendezvous* r) : rendezvous(r) {}
  base::Result<StatePtr> FromJson(std::string_view json, const StateFactoryPtr&) const override {
    auto obj = detail::ObjectOf(json);
    if (!obj) return base::Fail(obj.error());
    int count = obj->value("Count", 2);
    return std::make_shared<WaitingState>([r = rendezvous, count] { return r->ArriveAndWait(count); },
                                          obj->value("Next", ""));
  }
  Rendezvous* rendezvous;
};

struct HoldBuilder : StateBuilder {
  explicit HoldBuilder(Gate* g) : gate(g) {}
  base::Result<StatePtr> FromJson(std::string_view json, const StateFactoryPtr&) const override {
    auto obj = detail::ObjectOf(json);
    if (!obj) return base::Fail(obj.error());
    return std::make_shared<WaitingState>([g = gate] { return g->Wait(); }, obj->value("Next", ""));
  }
  Gate* gate;
};

class ThrowState : public State {
 public:
  ExecutionResult Execute(const ContextPtr&, const EventBusPtr&) const override {
    throw std::runtime_error("state panicked");
  }
  std::vector<std::string> PossibleNextStates() const override { return {"Succeed"}; }
};

struct ThrowBuilder : StateBuilder {
  base::Result<StatePtr> FromJson(std::string_view, const StateFactoryPtr&) const override {
    return std::make_shared<ThrowState>();
  }
};

// Keeps every event it is told about.
class RecordingSubscriber : public Subscriber {
 public:
  void Notify(const EventPtr& event) override {
    std::lock_guard lock(mu_);
    if (auto log = std::dynamic_pointer_cast<const Log>(event)) logs_.push_back(*log);
  }
  std::vector<Log> Logs() {
    std::lock_guard lock(mu_);
    return logs_;
  }

 private:
  std::mutex mu_;
  std::vector<Log> logs_;
};

// The ids of a run's results, in order.
inline std::vector<std::string> Path(const std::vector<ExecutionResult>& results) {
  std::vector<std::string> ids;
  for (const auto& r : results) ids.push_back(r.TaskId);
  return ids;
}

}  // namespace vytrig::workflow::testing
