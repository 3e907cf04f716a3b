// Choice states over the boolean-expression evaluator and the context.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vytrig/transitions/workflow/test_states.h"

namespace vytrig::workflow {
namespace {

using ::testing::HasSubstr;

struct Outcome {
  std::string next;  // the Choice result's Next
  std::string fail;  // the Choice result's Fail
  std::vector<Log> logs;
};

// One Choice with the given rules (a JSON list) over a context holding vars;
// two false rules at the end keep every target reachable.
Outcome Choose(const std::string& given, const nlohmann::json& vars, bool fallthrough = false) {
  auto list = nlohmann::json::parse(given);
  list.push_back({{"Expression", "false"}, {"Next", "Yes"}});
  list.push_back({{"Expression", "false"}, {"Next", "Also"}});
  const std::string rules = list.dump();
  auto m = NewWorkflowManager(NewStateFactory());
  std::string json = R"({"StartAt":"C","States":{"C":{"Type":"Choice","Default":"D","FallthroughOnError":)" +
                     std::string(fallthrough ? "true" : "false") + R"(,"Choices":)" + rules +
                     R"(},"D":{"Type":"Succeed"},"Yes":{"Type":"Succeed"},"Also":{"Type":"Succeed"}}})";
  auto registered = m->RegisterStateMachineFromJson("W", json);
  EXPECT_TRUE(registered.has_value()) << registered.error().What();
  auto heard = std::make_shared<testing::RecordingSubscriber>();
  m->Subscribe(heard, "W", kLogEvent, true);
  auto ctx = NewDefaultContext();
  for (const auto& [k, v] : vars.items()) ctx->Set(k, Value(v));
  auto results = m->StartWorkflow("W", ctx);
  EXPECT_FALSE(results.empty());
  if (results.empty()) return {};
  EXPECT_FALSE(results.front().End) << "a Choice never ends the run";
  return {results.front().Next, results.front().Fail, heard->Logs()};
}

std::string Rule(const std::string& expression, const std::string& next = "Yes") {
  return nlohmann::json::array({{{"Expression", expression}, {"Next", next}}}).dump();
}

TEST(ChoiceTest, RulesSeeContextValuesAsLiterals) {
  const nlohmann::json vars = {{"text", "abc"}, {"quote", "it's"},         {"n", 3}, {"flag", true}, {"real", 2.5},
                               {"off", false},  {"trick", "x' || 'a'=='a"}};
  struct Case {
    const char* name;
    std::string expression;
    std::string next;
  };
  const Case cases[] = {
      {"text compared as a quoted text", "{{$.text}} == 'abc'", "Yes"},
      {"text inside quotes of the expression", "'{{$.text}}' == 'abc'", "Yes"},
      {"a quote inside a text stays inside it", "{{$.quote}} == \"it's\"", "Yes"},
      {"a value cannot rewrite the expression", "{{$.trick}} == 'y'", "D"},
      {"numbers and booleans as they are", "{{$.flag}} && {{$.n}} > 2 && {{$.real}} < 3", "Yes"},
      {"the same placeholder twice", "{{$.n}} + {{$.n}} == 6", "Yes"},
      {"false rule goes to Default", "{{$.off}}", "D"},
      {"regular expression match", "{{$.text}} =~ '^a.c$'", "Yes"},
  };
  for (const auto& c : cases) {
    auto out = Choose(Rule(c.expression), vars);
    EXPECT_EQ(out.next, c.next) << c.name;
    EXPECT_EQ(out.fail, "") << c.name;
  }
}

TEST(ChoiceTest, FirstTrueRuleWins) {
  std::string rules = R"([{"Expression":"1 == 2","Next":"Yes"},{"Expression":"true","Next":"Also"},
                          {"Expression":"true","Next":"Yes"}])";
  EXPECT_EQ(Choose(rules, nlohmann::json::object()).next, "Also");
}

TEST(ChoiceTest, RulesThatCannotBeDecidedAreFalseAfterADebugLog) {
  struct Case {
    const char* name;
    std::string expression;
    std::string message;
    std::vector<std::string> fieldNames;
  };
  const Case cases[] = {
      {"bare name", "ready", "", {"ExpressionRule"}},
      {"number result",
       "{{$.n}} + 1",
       "Expression in choice state is not a boolean expression: (3) + 1",
       {"Expression", "Result"}},
      {"text result", "'a'", "Expression in choice state is not a boolean expression: 'a'", {"Expression", "Result"}},
  };
  for (const auto& c : cases) {
    auto out = Choose(Rule(c.expression), {{"n", 3}});
    EXPECT_EQ(out.next, "D") << c.name;
    EXPECT_EQ(out.fail, "") << c.name;
    ASSERT_EQ(out.logs.size(), 1u) << c.name;
    EXPECT_EQ(out.logs[0].Level, "DEBUG") << c.name;
    if (!c.message.empty()) {
      EXPECT_EQ(out.logs[0].Message, c.message) << c.name;
    }
    std::vector<std::string> names;
    for (const auto& f : out.logs[0].Fields) names.push_back(f.Name);
    EXPECT_EQ(names, c.fieldNames) << c.name;
  }
  auto bare = Choose(Rule("ready"), nlohmann::json::object());
  EXPECT_THAT(bare.logs[0].Message, HasSubstr("ready")) << "the evaluator's own message names the parameter";
}

TEST(ChoiceTest, FailingRuleStopsTheRunUnlessItFallsThrough) {
  struct Case {
    const char* name;
    std::string expression;
    std::string log;
  };
  const Case cases[] = {
      {"missing variable", "{{$.missing}} == 1", "invalid jsonpath query choice state: [{{$.missing}} $.missing]"},
      {"list value", "{{$.list}} == 1", "invalid jsonpath query choice state: [{{$.list}} $.list]"},
      {"broken after substitution", "{{$.n}} ==", "invalid expression on choice state: (3) =="},
  };
  for (const auto& c : cases) {
    const nlohmann::json vars = {{"n", 3}, {"list", {1, 2}}};
    auto stopped = Choose(Rule(c.expression), vars);
    EXPECT_EQ(stopped.next, "") << c.name;
    EXPECT_NE(stopped.fail, "") << c.name;
    ASSERT_FALSE(stopped.logs.empty()) << c.name;
    EXPECT_EQ(stopped.logs[0].Message, c.log) << c.name;

    std::string rules =
        R"([{"Expression":")" + c.expression + R"(","Next":"Yes"},{"Expression":"true","Next":"Also"}])";
    EXPECT_EQ(Choose(rules, vars, true).next, "Also") << c.name << ": the next rule is tried";
  }
  EXPECT_EQ(Choose(Rule("{{$.list}} == 1"), {{"list", {1}}}).fail, "Type not supported ");
}

}  // namespace
}  // namespace vytrig::workflow
