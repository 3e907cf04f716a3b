#include "vytrig/transitions/workflow/manager.h"

#include <fmt/format.h>

namespace vytrig::workflow {
namespace {

// The Next of the first catch, in order, that lists the error exactly.
const std::string* errorHandling(const StateWrapper& wrapper, const std::string& error) {
  for (const auto& c : wrapper.Catch) {
    if (c.Next.empty()) continue;  // names nowhere to go, as validation sees it
    for (const auto& e : c.ErrorEquals) {
      if (e == error) return &c.Next;
    }
  }
  return nullptr;
}

class WorkflowManager : public Manager {
 public:
  explicit WorkflowManager(StateFactoryPtr factory) : stateFactory_(std::move(factory)) {}

  void RegisterStateMachine(const std::string& id, DefinitionPtr definition, EventBusPtr bus) override {
    std::lock_guard lock(lock_);
    stateMachines_[id] = std::move(definition);
    smEventBuses_[id] = std::move(bus);
  }

  base::Status RegisterStateMachineFromJson(const std::string& id, std::string_view json) override {
    std::lock_guard lock(lock_);
    auto parsed = StateMachineDefinitionFromJSON(json, stateFactory_);
    stateMachines_[id] = parsed ? *parsed : nullptr;
    if (!smEventBuses_[id]) smEventBuses_[id] = NewLocalEventBus();
    if (!parsed) return base::Fail(parsed.error());
    return {};
  }

  std::vector<ExecutionResult> StartWorkflow(const std::string& id, ContextPtr ctx) override {
    DefinitionPtr definition;
    EventBusPtr bus;
    {
      std::lock_guard lock(lock_);
      if (auto it = stateMachines_.find(id); it != stateMachines_.end()) definition = it->second;
      if (auto it = smEventBuses_.find(id); it != smEventBuses_.end()) bus = it->second;
    }
    if (!definition) return {};
    if (!ctx) ctx = NewDefaultContext();
    if (!bus) bus = NewLocalEventBus();
    return RunDefinition(*definition, ctx, bus);
  }

  void Subscribe(SubscriberPtr subscriber, const std::string& id, const std::string& eventType,
                 bool synchronous) override {
    std::lock_guard lock(lock_);
    auto& bus = smEventBuses_[id];
    if (!bus) bus = NewLocalEventBus();
    bus->Subscribe(eventType, std::move(subscriber), synchronous);
  }

 private:
  const StateFactoryPtr stateFactory_;
  std::mutex lock_;
  std::map<std::string, DefinitionPtr> stateMachines_;
  std::map<std::string, EventBusPtr> smEventBuses_;
};

}  // namespace

ManagerPtr NewWorkflowManager(StateFactoryPtr factory) { return std::make_shared<WorkflowManager>(std::move(factory)); }

std::vector<ExecutionResult> RunDefinition(const StateMachineDefinition& definition, const ContextPtr& ctx,
                                           const EventBusPtr& bus) {
  std::vector<ExecutionResult> results;
  std::string current = definition.StartAt;
  while (true) {
    auto it = definition.States.find(current);
    if (it == definition.States.end()) {
      // Only a definition that skipped validation gets here.
      ExecutionResult missing;
      missing.TaskId = current;
      missing.Fail = fmt::format("state '{}' does not exist", current);
      missing.TimeStart = missing.TimeFinished = std::chrono::system_clock::now();
      results.push_back(std::move(missing));
      return results;
    }
    const StateWrapper& wrapper = it->second;
    auto started = std::chrono::system_clock::now();
    ExecutionResult result = wrapper.state->Execute(ctx, bus);
    const std::string* target = result.Error.empty() ? nullptr : errorHandling(wrapper, result.Error);
    if (target) result.Next = *target;
    result.TaskId = current;
    result.TimeStart = started;
    result.TimeFinished = std::chrono::system_clock::now();
    bool uncaught = !result.Error.empty() && !target;
    bool stop = !result.Fail.empty() || uncaught || (!target && result.End);
    current = result.Next;
    results.push_back(std::move(result));
    if (stop) return results;
  }
}

bool EndedInFailure(const std::vector<ExecutionResult>& results) {
  return !results.empty() && (!results.back().Fail.empty() || !results.back().Error.empty());
}

}  // namespace vytrig::workflow
