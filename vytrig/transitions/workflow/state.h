// What a state of a JSON state machine is: its Execute against the run's
// context and event bus, the states that may follow it (which validation
// walks), and the builders that make states from their JSON objects under a
// type name. States are built once and may then be executed from several
// threads at once (Map elements, Parallel branches), so Execute must not
// change the state.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result/result.h"
#include "vytrig/transitions/workflow/context.h"
#include "vytrig/transitions/workflow/events.h"

namespace vytrig::workflow {

// The outcome of one state.
struct ExecutionResult {
  std::string TaskId;  // the state's id, set by the run
  std::string Next;
  std::map<std::string, std::string> Output;
  bool End = false;
  std::string Error;                                  // an error name that the state's catches may take
  std::vector<std::vector<ExecutionResult>> Results;  // one list per branch run of a Map or Parallel
  std::chrono::system_clock::time_point TimeStart{}, TimeFinished{};
  std::string Fail;  // stops the run at once
};

class State {
 public:
  virtual ~State() = default;
  virtual ExecutionResult Execute(const ContextPtr& ctx, const EventBusPtr& bus) const = 0;
  virtual std::vector<std::string> PossibleNextStates() const = 0;
};
using StatePtr = std::shared_ptr<const State>;

class StateFactory;
using StateFactoryPtr = std::shared_ptr<const StateFactory>;

class StateBuilder {
 public:
  virtual ~StateBuilder() = default;
  // json is the state's own object as JSON text.
  virtual base::Result<StatePtr> FromJson(std::string_view json, const StateFactoryPtr& factory) const = 0;
};
using StateBuilderPtr = std::shared_ptr<const StateBuilder>;
using StateBuilders = std::map<std::string, StateBuilderPtr>;

class StateFactory {
 public:
  virtual ~StateFactory() = default;
  // "could not find builder for the state: <type>" for an unknown type.
  virtual base::Result<StatePtr> NewState(const std::string& type, std::string_view json) const = 0;
};

// The built-in types ("Choice", "Parallel", "Succeed", "Fail", "Map") and,
// over them, every builder given; a given builder replaces a built-in of the
// same name.
StateFactoryPtr NewStateFactory(const StateBuilders& builders = {});

// Part of every state that continues to one other state: its Next is its
// one possible next state, even when empty or when the state also ends.
struct NextState {
  std::string Next;
  std::vector<std::string> PossibleNextStates() const { return {Next}; }
  // A result that goes on at Next, or ends the run when end is set.
  ExecutionResult Continue(bool end) const {
    ExecutionResult r;
    r.Next = Next;
    r.End = end;
    return r;
  }
};

// Part of the states that end a run.
struct NoNextState {
  std::vector<std::string> PossibleNextStates() const { return {}; }
};

}  // namespace vytrig::workflow
