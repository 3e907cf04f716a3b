// The workflow manager keeps definitions and their event buses under ids and
// runs a definition from its start state on the caller's thread, routing
// each state's error through its catches. The manager's lock guards its maps
// only and is not held while a run goes on, so runs of one manager (branches
// of a Parallel, elements of a Map) proceed at once. Thread-safe.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/result/result.h"
#include "vytrig/transitions/workflow/definition.h"

namespace vytrig::workflow {

class Manager {
 public:
  virtual ~Manager() = default;
  // Stores the definition and the bus under the id, replacing earlier ones.
  virtual void RegisterStateMachine(const std::string& id, DefinitionPtr definition, EventBusPtr bus) = 0;
  // Parses and validates with the manager's factory; a failure leaves no
  // definition under the id. The id gets a bus when it has none.
  virtual base::Status RegisterStateMachineFromJson(const std::string& id, std::string_view json) = 0;
  // One result per state run, in order. A null context runs with an empty
  // DefaultContext; an id without a definition runs nothing.
  virtual std::vector<ExecutionResult> StartWorkflow(const std::string& id, ContextPtr ctx = nullptr) = 0;
  // Subscribes on the bus of the id (made when the id has none yet).
  virtual void Subscribe(SubscriberPtr subscriber, const std::string& id, const std::string& eventType,
                         bool synchronous) = 0;
};
using ManagerPtr = std::shared_ptr<Manager>;

ManagerPtr NewWorkflowManager(StateFactoryPtr factory);

// Runs a definition to its end: a state's error goes to the first catch that
// lists it; a Fail, or an error that no catch takes, stops the run there.
std::vector<ExecutionResult> RunDefinition(const StateMachineDefinition& definition, const ContextPtr& ctx,
                                           const EventBusPtr& bus);

// Whether a run's results end in a failure: the last result carries a Fail,
// or an error that none of its state's catches took.
bool EndedInFailure(const std::vector<ExecutionResult>& results);

}  // namespace vytrig::workflow
