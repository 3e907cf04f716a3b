// A state-machine definition as read from its JSON text: the start state and
// every state by id, each with its catch list, built through a state factory
// and validated before it can run (references, cycles, unreachable states).
// A parsed definition is immutable and may be run by several threads at once.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result/result.h"
#include "vytrig/transitions/workflow/state.h"

namespace vytrig::workflow {

struct Catch {
  std::vector<std::string> ErrorEquals;
  std::string Next;
};

struct StateWrapper {
  StatePtr state;
  std::vector<workflow::Catch> Catch;

  // The non-empty Next of each catch, then those of the state.
  std::vector<std::string> PossibleNextStates() const;
};

struct StateMachineDefinition {
  std::string Comment;
  std::string StartAt;
  std::map<std::string, StateWrapper> States;

  // Builds one wrapper per member of the "States" object, in ascending id
  // order; the first failure is returned unchanged.
  base::Status ParseStates(const nlohmann::json& states, const StateFactoryPtr& factory);
};
using DefinitionPtr = std::shared_ptr<const StateMachineDefinition>;

// Parses the first JSON value of the text, builds every state, validates.
base::Result<DefinitionPtr> StateMachineDefinitionFromJSON(std::string_view json, const StateFactoryPtr& factory);

// "the following issues were found with state machine '<Comment>': ..."
base::Status Validate(const StateMachineDefinition& definition);

}  // namespace vytrig::workflow
