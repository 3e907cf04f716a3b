// The five state types every factory knows: Choice picks the next state by
// boolean expressions over the context, Fail and Succeed end a run, Map runs
// a nested definition once per element of an array and Parallel runs nested
// definitions at once. Map elements and Parallel branches each run on a
// thread that the state owns and joins before it returns; a branch's
// exception is raised again on the state's thread once all have ended.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vytrig/transitions/workflow/definition.h"
#include "vytrig/transitions/workflow/state.h"

namespace vytrig::workflow {

// Placeholders of choice rules: a JSONPath beginning with "$" between double
// braces.
inline constexpr const char* kPlaceholderPattern = R"({{(\$[^{}]+)}})";

class Rule {
 public:
  virtual ~Rule() = default;
  // The rule's answer; a failure counts as false.
  virtual base::Result<bool> Execute(const ContextPtr& ctx, const EventBusPtr& bus) const = 0;
  virtual const std::string& NextState() const = 0;
};
using RulePtr = std::shared_ptr<const Rule>;

struct ExpressionRule : Rule {
  std::string Expression;
  std::string Next;

  base::Result<bool> Execute(const ContextPtr& ctx, const EventBusPtr& bus) const override;
  const std::string& NextState() const override { return Next; }
};

struct ChoiceState : State {
  std::string Type;
  std::vector<RulePtr> Choices;
  std::string Default;
  bool FallthroughOnError = false;

  ExecutionResult Execute(const ContextPtr& ctx, const EventBusPtr& bus) const override;
  std::vector<std::string> PossibleNextStates() const override;
};

struct FailState : State, NoNextState {
  std::string Type;
  std::string Error;
  std::string Cause;

  ExecutionResult Execute(const ContextPtr& ctx, const EventBusPtr& bus) const override;
  std::vector<std::string> PossibleNextStates() const override { return NoNextState::PossibleNextStates(); }
};

struct SucceedState : State, NoNextState {
  std::string Type;

  ExecutionResult Execute(const ContextPtr& ctx, const EventBusPtr& bus) const override;
  std::vector<std::string> PossibleNextStates() const override { return NoNextState::PossibleNextStates(); }
};

struct MapState : State, workflow::NextState {
  std::string Type;
  std::string ForEach;
  std::string Variable;
  DefinitionPtr Branch;
  bool End = false;
  StateFactoryPtr factory;

  ExecutionResult Execute(const ContextPtr& ctx, const EventBusPtr& bus) const override;
  std::vector<std::string> PossibleNextStates() const override { return NextState::PossibleNextStates(); }
};

struct ParallelState : State, workflow::NextState {
  std::string Type;
  std::vector<DefinitionPtr> Branches;
  bool End = false;
  StateFactoryPtr factory;

  ExecutionResult Execute(const ContextPtr& ctx, const EventBusPtr& bus) const override;
  std::vector<std::string> PossibleNextStates() const override { return NextState::PossibleNextStates(); }
};

struct ChoiceBuilder : StateBuilder {
  base::Result<StatePtr> FromJson(std::string_view json, const StateFactoryPtr& factory) const override;
};
struct FailBuilder : StateBuilder {
  base::Result<StatePtr> FromJson(std::string_view json, const StateFactoryPtr& factory) const override;
};
struct SucceedBuilder : StateBuilder {
  base::Result<StatePtr> FromJson(std::string_view json, const StateFactoryPtr& factory) const override;
};
struct MapBuilder : StateBuilder {
  base::Result<StatePtr> FromJson(std::string_view json, const StateFactoryPtr& factory) const override;
};
struct ParallelBuilder : StateBuilder {
  base::Result<StatePtr> FromJson(std::string_view json, const StateFactoryPtr& factory) const override;
};

// The array that a Map's ForEach names: the queried value when it is a list,
// else the text itself when it is a JSON array.
base::Result<nlohmann::json> findArray(const Context& ctx, const std::string& expression);

}  // namespace vytrig::workflow
