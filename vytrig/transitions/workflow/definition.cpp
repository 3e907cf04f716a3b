#include "vytrig/transitions/workflow/definition.h"

#include <fmt/format.h>

#include "base/jsonio/json_reader.h"
#include "vytrig/transitions/workflow/builtin_states.h"
#include "vytrig/transitions/workflow/json_text.h"

namespace vytrig::workflow {
namespace {

using Json = nlohmann::json;

class Factory : public StateFactory, public std::enable_shared_from_this<Factory> {
 public:
  explicit Factory(StateBuilders builders) : stateBuilders_(std::move(builders)) {}

  base::Result<StatePtr> NewState(const std::string& type, std::string_view json) const override {
    auto it = stateBuilders_.find(type);
    if (it == stateBuilders_.end() || !it->second) {
      return base::Fail(fmt::format("could not find builder for the state: {}", type));
    }
    return it->second->FromJson(json, shared_from_this());
  }

 private:
  const StateBuilders stateBuilders_;
};

// The state's catch list, matched without regard to case; anything malformed
// leaves the state without catches.
std::vector<Catch> ReadCatches(const Json& stateObject) {
  const Json* list = base::jsonio::FindMember(stateObject, "Catch");
  if (!list || !list->is_array()) return {};
  std::vector<Catch> out;
  for (const auto& element : *list) {
    if (!element.is_object()) return {};
    Catch c;
    base::jsonio::Reader reader;
    reader.Text(element, "Next", c.Next);
    reader.TextList(element, "ErrorEquals", c.ErrorEquals);
    if (!reader.Ok()) return {};
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

StateFactoryPtr NewStateFactory(const StateBuilders& builders) {
  StateBuilders all{{"Choice", std::make_shared<ChoiceBuilder>()},
                    {"Parallel", std::make_shared<ParallelBuilder>()},
                    {"Succeed", std::make_shared<SucceedBuilder>()},
                    {"Fail", std::make_shared<FailBuilder>()},
                    {"Map", std::make_shared<MapBuilder>()}};
  for (const auto& [type, builder] : builders) all[type] = builder;
  return std::make_shared<Factory>(std::move(all));
}

std::vector<std::string> StateWrapper::PossibleNextStates() const {
  std::vector<std::string> next;
  for (const auto& c : Catch) {
    if (!c.Next.empty()) next.push_back(c.Next);
  }
  for (auto& n : state->PossibleNextStates()) next.push_back(std::move(n));
  return next;
}

base::Status StateMachineDefinition::ParseStates(const Json& states, const StateFactoryPtr& factory) {
  // nlohmann's object keeps its members sorted by key: the build order.
  for (const auto& [id, object] : states.items()) {
    if (!object.is_object()) return base::Fail(fmt::format("state '{}' must be a JSON object", id));
    auto type = object.find("Type");
    if (type == object.end()) return base::Fail(fmt::format("state '{}' has no Type", id));
    if (!type->is_string()) return base::Fail(fmt::format("field Type of state '{}' must be a text", id));
    std::string text = object.dump();
    auto state = factory->NewState(type->get<std::string>(), text);
    if (!state) return base::Fail(state.error());
    States[id] = StateWrapper{*state, ReadCatches(object)};
  }
  return {};
}

base::Result<DefinitionPtr> StateMachineDefinitionFromJSON(std::string_view json, const StateFactoryPtr& factory) {
  auto doc = detail::ObjectOf(json);
  if (!doc) return base::Fail(fmt::format("failed to decode StateMachineDefinition: {}", doc.error().What()));
  auto definition = std::make_shared<StateMachineDefinition>();
  if (auto s = detail::OptionalText(*doc, "Comment", "the state machine", definition->Comment); !s) {
    return base::Fail(s.error());
  }
  auto start = doc->find("StartAt");
  if (start == doc->end()) return base::Fail("field StartAt is required");
  if (!start->is_string()) return base::Fail("field StartAt of the state machine must be a text");
  definition->StartAt = start->get<std::string>();
  auto states = doc->find("States");
  if (states == doc->end() || !states->is_object()) return base::Fail("failed to decode StateMachineDefinition");
  if (auto s = definition->ParseStates(*states, factory); !s) return base::Fail(s.error());
  if (auto s = Validate(*definition); !s) return base::Fail(s.error());
  return definition;
}

}  // namespace vytrig::workflow
