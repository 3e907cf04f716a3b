// Whole-definition checks: every referenced state exists, no state can be
// reached again from itself, and every state but "Fail" is reachable.
#include <set>

#include <fmt/format.h>

#include "vytrig/transitions/workflow/definition.h"

namespace vytrig::workflow {
namespace {

base::Status stateReferencesAreValid(const StateMachineDefinition& sm) {
  // Missing id -> who refers to it, in the order found.
  std::map<std::string, std::vector<std::string>> missing;
  if (!sm.States.contains(sm.StartAt)) missing[sm.StartAt].push_back("the start state");
  for (const auto& [id, wrapper] : sm.States) {
    for (const auto& next : wrapper.PossibleNextStates()) {
      if (!sm.States.contains(next)) missing[next].push_back(id);
    }
  }
  if (missing.empty()) return {};
  std::vector<std::string> items;
  for (const auto& [id, referrers] : missing) {
    items.push_back(fmt::format("'{}' (referenced by {})", id, fmt::join(referrers, ", ")));
  }
  return base::Fail(fmt::format("the following states don't exist: {}", fmt::join(items, ", ")));
}

class cycleFinder {
 public:
  explicit cycleFinder(const StateMachineDefinition& sm) : stateMachine_(sm) {}

  base::Status findCycle(const std::string& id) {
    if (auto at = indexOf(id); at < stack_.size()) {
      std::vector<std::string> path(stack_.begin() + static_cast<std::ptrdiff_t>(at), stack_.end());
      path.push_back(id);
      return base::Fail(fmt::format("found potential infinite loop: {}", fmt::join(path, " -> ")));
    }
    if (!discovered_.insert(id).second) return {};
    stack_.push_back(id);
    if (auto it = stateMachine_.States.find(id); it != stateMachine_.States.end()) {
      for (const auto& next : it->second.PossibleNextStates()) {
        if (auto s = findCycle(next); !s) return s;
      }
    }
    stack_.pop_back();
    return {};
  }

 private:
  size_t indexOf(const std::string& id) const {
    for (size_t i = 0; i < stack_.size(); ++i) {
      if (stack_[i] == id) return i;
    }
    return stack_.size();
  }

  const StateMachineDefinition& stateMachine_;
  std::set<std::string> discovered_;
  std::vector<std::string> stack_;
};

base::Status hasCycles(const StateMachineDefinition& sm) { return cycleFinder(sm).findCycle(sm.StartAt); }

void hasIsolatedStatesFromState(const StateMachineDefinition& sm, const std::string& id, std::set<std::string>& left,
                                std::set<std::string>& expanded) {
  if (left.empty() || !expanded.insert(id).second) return;
  left.erase(id);
  auto it = sm.States.find(id);
  if (it == sm.States.end()) return;
  for (const auto& next : it->second.PossibleNextStates()) hasIsolatedStatesFromState(sm, next, left, expanded);
}

base::Status hasUnreachableStates(const StateMachineDefinition& sm) {
  std::set<std::string> left, expanded;
  for (const auto& [id, _] : sm.States) left.insert(id);
  hasIsolatedStatesFromState(sm, sm.StartAt, left, expanded);
  left.erase("Fail");
  if (left.empty()) return {};
  return base::Fail(fmt::format("found unreachable states: {}", fmt::join(left, ", ")));
}

using Check = base::Status (*)(const StateMachineDefinition&);
constexpr Check validations[] = {hasCycles, hasUnreachableStates};

}  // namespace

base::Status Validate(const StateMachineDefinition& definition) {
  auto wrap = [&](const base::Error& cause) {
    return base::Fail(base::Error(
        fmt::format("the following issues were found with state machine '{}': {}", definition.Comment, cause.What()),
        cause));
  };
  if (auto s = stateReferencesAreValid(definition); !s) return wrap(s.error());
  std::vector<std::string> errors;
  for (auto check : validations) {
    if (auto s = check(definition); !s) errors.push_back(s.error().What());
  }
  if (errors.empty()) return {};
  return wrap(base::Error(fmt::format("{}", fmt::join(errors, ", "))));
}

}  // namespace vytrig::workflow
