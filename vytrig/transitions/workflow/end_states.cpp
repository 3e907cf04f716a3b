// Fail and Succeed: the states that end a run.
#include "base/jsonio/json_reader.h"
#include "vytrig/transitions/workflow/builtin_states.h"
#include "vytrig/transitions/workflow/json_text.h"

namespace vytrig::workflow {

// A Fail without an error name still ends its run as failed, so that the
// Parallel state around a branch that reached it sees the failure; its
// Cause, or a fixed text, says why.
ExecutionResult FailState::Execute(const ContextPtr&, const EventBusPtr&) const {
  ExecutionResult result;
  result.End = true;
  result.Error = Error;
  if (Error.empty()) result.Fail = Cause.empty() ? "the state machine reached a Fail state" : Cause;
  return result;
}

ExecutionResult SucceedState::Execute(const ContextPtr&, const EventBusPtr&) const {
  ExecutionResult result;
  result.End = true;
  return result;
}

base::Result<StatePtr> FailBuilder::FromJson(std::string_view json, const StateFactoryPtr&) const {
  auto obj = detail::ObjectOf(json);
  if (!obj) return base::Fail(obj.error());
  auto state = std::make_shared<FailState>();
  base::jsonio::Reader reader;
  reader.Text(*obj, "Type", state->Type);
  reader.Text(*obj, "Error", state->Error);
  reader.Text(*obj, "Cause", state->Cause);
  if (auto s = reader.Done(); !s) return base::Fail(s.error());
  return state;
}

base::Result<StatePtr> SucceedBuilder::FromJson(std::string_view json, const StateFactoryPtr&) const {
  auto obj = detail::ObjectOf(json);
  if (!obj) return base::Fail(obj.error());
  auto state = std::make_shared<SucceedState>();
  base::jsonio::Reader reader;
  reader.Text(*obj, "Type", state->Type);
  if (auto s = reader.Done(); !s) return base::Fail(s.error());
  return state;
}

}  // namespace vytrig::workflow
