// Choice states and their expression rules.
#include <fmt/format.h>
#include <re2/re2.h>

#include "base/boolexpr/expression.h"
#include "base/boolexpr/substitute.h"
#include "base/jsonio/json_reader.h"
#include "vytrig/transitions/workflow/builtin_states.h"
#include "vytrig/transitions/workflow/json_text.h"

namespace vytrig::workflow {
namespace {

using Json = nlohmann::json;

LogField RuleField(const ExpressionRule& rule) {
  return {"ExpressionRule", Json{{"Expression", rule.Expression}, {"Next", rule.Next}}};
}

Json ResultJson(const base::boolexpr::Value& v) {
  if (v.IsBool()) return v.AsBool();
  if (v.IsNumber()) return v.AsNumber();
  if (v.IsText()) return v.AsText();
  if (v.IsList()) return base::boolexpr::Describe(v);
  return nullptr;
}

// The rule the element describes: one with "Expression" is an expression
// rule, filled like a record (keys without regard to case).
base::Result<RulePtr> ruleFactory(const Json& element) {
  if (!element.is_object() || !element.contains("Expression")) return base::Fail("invalid rule in the choice state");
  auto rule = std::make_shared<ExpressionRule>();
  base::jsonio::Reader reader;
  reader.Text(element, "Expression", rule->Expression);
  reader.Text(element, "Next", rule->Next);
  if (auto s = reader.Done(); !s) return base::Fail(s.error());
  return rule;
}

}  // namespace

base::Result<bool> ExpressionRule::Execute(const ContextPtr& ctx, const EventBusPtr& bus) const {
  static const RE2 placeholder(kPlaceholderPattern);
  // Each value becomes one literal: a text is quoted with its quotes escaped,
  // so a value can never change the expression around it.
  auto resolve = [&](std::string_view path) -> base::Result<base::boolexpr::Value> {
    auto fail = [&](const base::Error& e) -> base::Result<base::boolexpr::Value> {
      std::string match = fmt::format("{{{{{}}}}}", path);
      PublishLog(*bus, "DEBUG", fmt::format("invalid jsonpath query choice state: [{} {}]", match, path),
                 {RuleField(*this), {"Error", e.What()}});
      return base::Fail(e);
    };
    auto value = ctx->Query(path);
    if (!value) return fail(value.error());
    auto text = ctx->ConvertToString(*value);
    if (!text) return fail(text.error());
    if (value->is_boolean()) return base::boolexpr::Value(value->get<bool>());
    if (value->is_number()) return base::boolexpr::Value(value->get<double>());
    return base::boolexpr::Value(*text);
  };
  auto substituted = base::boolexpr::Substitute(Expression, placeholder, resolve);
  if (!substituted) return base::Fail(substituted.error());

  auto parsed = base::boolexpr::Expression::Parse(*substituted);
  if (!parsed) {
    PublishLog(*bus, "DEBUG", fmt::format("invalid expression on choice state: {}", *substituted), {RuleField(*this)});
    return base::Fail(parsed.error());
  }
  auto value = parsed->Evaluate({});
  if (!value) {
    PublishLog(*bus, "DEBUG", value.error().What(), {RuleField(*this)});
    return false;
  }
  if (!value->IsBool()) {
    PublishLog(*bus, "DEBUG", fmt::format("Expression in choice state is not a boolean expression: {}", *substituted),
               {{"Expression", Expression}, {"Result", ResultJson(*value)}});
    return false;
  }
  return value->AsBool();
}

ExecutionResult ChoiceState::Execute(const ContextPtr& ctx, const EventBusPtr& bus) const {
  ExecutionResult result;
  for (const auto& rule : Choices) {
    auto answer = rule->Execute(ctx, bus);
    if (!answer) {
      if (FallthroughOnError) continue;
      result.Fail = answer.error().What();
      return result;
    }
    if (*answer) {
      result.Next = rule->NextState();
      return result;
    }
  }
  result.Next = Default;
  return result;
}

std::vector<std::string> ChoiceState::PossibleNextStates() const {
  std::vector<std::string> next{Default};
  for (const auto& rule : Choices) next.push_back(rule->NextState());
  return next;
}

base::Result<StatePtr> ChoiceBuilder::FromJson(std::string_view json, const StateFactoryPtr&) const {
  auto obj = detail::ObjectOf(json);
  if (!obj) return base::Fail(obj.error());
  auto state = std::make_shared<ChoiceState>();
  const std::string owner = "the choice state";
  if (auto s = detail::OptionalText(*obj, "Type", owner, state->Type); !s) return base::Fail(s.error());
  if (auto s = detail::OptionalText(*obj, "Default", owner, state->Default); !s) return base::Fail(s.error());
  if (auto s = detail::OptionalBool(*obj, "FallthroughOnError", owner, state->FallthroughOnError); !s) {
    return base::Fail(s.error());
  }
  auto choices = obj->find("Choices");
  if (choices == obj->end() || !choices->is_array())
    return base::Fail("field Choices of the choice state must be a list");
  for (const auto& element : *choices) {
    auto rule = ruleFactory(element);
    if (!rule) return base::Fail(rule.error());
    state->Choices.push_back(*rule);
  }
  return state;
}

}  // namespace vytrig::workflow
