// Parsing and validation of definitions: what is refused, with which text.
#include "vytrig/transitions/workflow/definition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vytrig/transitions/workflow/test_states.h"

namespace vytrig::workflow {
namespace {

using ::testing::ElementsAre;

StateFactoryPtr Factory() { return NewStateFactory({{"Task", std::make_shared<testing::TaskBuilder>()}}); }

struct Refused {
  const char* name;
  const char* json;
  std::string want;
};

TEST(DefinitionTest, RefusedDefinitionsSayWhy) {
  const std::string issues = "the following issues were found with state machine 'm': ";
  const Refused cases[] = {
      {"cut short", "{", "failed to decode StateMachineDefinition: the JSON text ends too early"},
      {"not JSON", "{\"StartAt\": nope}", "failed to decode StateMachineDefinition: invalid JSON at byte 14"},
      {"not an object", "[1]", "failed to decode StateMachineDefinition: expected a JSON object, found array"},
      {"no StartAt", R"({"Comment":"m","States":{}})", "field StartAt is required"},
      {"States not an object", R"({"StartAt":"A","States":[]})", "failed to decode StateMachineDefinition"},
      {"StartAt names no state", R"({"Comment":"m","StartAt":"Nowhere","States":{"Fail":{"Type":"Fail"}}})",
       issues + "the following states don't exist: 'Nowhere' (referenced by the start state)"},
      {"unknown type", R"({"StartAt":"A","States":{"A":{"Type":"Teleport"}}})",
       "could not find builder for the state: Teleport"},
      {"state without a Type", R"({"StartAt":"A","States":{"A":{"Next":"B"}}})", "state 'A' has no Type"},
      {"missing Next and a dangling catch",
       R"({"Comment":"m","StartAt":"A","States":{
           "A":{"Type":"Task","End":true,"Catch":[{"ErrorEquals":["E"],"Next":"Gone"}]}}})",
       issues + "the following states don't exist: '' (referenced by A), 'Gone' (referenced by A)"},
      {"choice default loops back",
       R"({"Comment":"m","StartAt":"A","States":{
           "A":{"Type":"Task","Next":"B"},
           "B":{"Type":"Choice","Choices":[{"Expression":"true","Next":"Succeed"}],"Default":"A"},
           "Succeed":{"Type":"Succeed"}}})",
       issues + "found potential infinite loop: A -> B -> A"},
      {"catch leads back",
       R"({"Comment":"m","StartAt":"A","States":{
           "A":{"Type":"Task","Next":"B"},
           "B":{"Type":"Task","Next":"C"},
           "C":{"Type":"Task","Next":"Succeed","Catch":[{"ErrorEquals":["E"],"Next":"B"}]},
           "Succeed":{"Type":"Succeed"}}})",
       issues + "found potential infinite loop: B -> C -> B"},
      {"a state loops to itself", R"({"Comment":"m","StartAt":"A","States":{"A":{"Type":"Task","Next":"A"}}})",
       issues + "found potential infinite loop: A -> A"},
      {"unreachable states",
       R"({"Comment":"m","StartAt":"A","States":{
           "A":{"Type":"Succeed"},"Lost":{"Type":"Succeed"},"Stray":{"Type":"Task","Next":"A"},
           "Fail":{"Type":"Fail"}}})",
       issues + "found unreachable states: Lost, Stray"},
      {"cycle and unreachable state together",
       R"({"Comment":"m","StartAt":"A","States":{
           "A":{"Type":"Task","Next":"A"},"Lost":{"Type":"Succeed"}}})",
       issues + "found potential infinite loop: A -> A, found unreachable states: Lost"},
      {"rule without Expression",
       R"({"StartAt":"C","States":{"C":{"Type":"Choice","Choices":[{"Next":"S"}],"Default":"S"},"S":{"Type":"Succeed"}}})",
       "invalid rule in the choice state"},
      {"choices not a list", R"({"StartAt":"C","States":{"C":{"Type":"Choice","Default":"S"}}})",
       "field Choices of the choice state must be a list"},
      {"default not a text", R"({"StartAt":"C","States":{"C":{"Type":"Choice","Choices":[],"Default":3}}})",
       "field Default of the choice state must be a text"},
      {"fail with a number as error", R"({"StartAt":"F","States":{"F":{"Type":"Fail","Error":5}}})",
       "json: cannot read number 5 into field Error of type string"},
      {"map without branch", R"({"StartAt":"M","States":{"M":{"Type":"Map","Next":"S"},"S":{"Type":"Succeed"}}})",
       "map state must have a branch defined"},
      {"map with an invalid branch",
       R"({"StartAt":"M","States":{"M":{"Type":"Map","Next":"S","Branch":{"StartAt":"X","States":{}}},
           "S":{"Type":"Succeed"}}})",
       "map branch definition is incorrect"},
      {"map End not a boolean", R"({"StartAt":"M","States":{"M":{"Type":"Map","End":"yes","Branch":{}}}})",
       "field End of the map state must be a boolean"},
      {"parallel with an invalid branch",
       R"({"StartAt":"P","States":{"P":{"Type":"Parallel","Next":"S","Branches":[
           {"Comment":"b","StartAt":"X","States":{"X":{"Type":"Task","Next":"Y"}}}]},"S":{"Type":"Succeed"}}})",
       "the following issues were found with state machine 'b': the following states don't exist: 'Y' (referenced "
       "by X)"},
      {"parallel without branches", R"({"StartAt":"P","States":{"P":{"Type":"Parallel","Next":"P"}}})",
       "field Branches of the parallel state must be a list"},
  };
  for (const auto& c : cases) {
    auto d = StateMachineDefinitionFromJSON(c.json, Factory());
    ASSERT_FALSE(d.has_value()) << c.name;
    EXPECT_EQ(d.error().What(), c.want) << c.name;
  }
}

TEST(DefinitionTest, ReadsOnlyTheFirstValueAndBuildsEveryState) {
  auto d = StateMachineDefinitionFromJSON(
      R"({"Comment":"c","StartAt":"A","States":{
          "A":{"Type":"Task","Next":"S","catch":[{"errorequals":["E","F"],"next":"Fail"}]},
          "S":{"Type":"Succeed"},"Fail":{"Type":"Fail","Error":"X"}}} trailing words)",
      Factory());
  ASSERT_TRUE(d.has_value()) << d.error().What();
  const auto& sm = **d;
  EXPECT_EQ(sm.Comment, "c");
  EXPECT_EQ(sm.StartAt, "A");
  ASSERT_EQ(sm.States.size(), 3u);
  const auto& a = sm.States.at("A");
  ASSERT_EQ(a.Catch.size(), 1u) << "catch keys match without regard to case";
  EXPECT_THAT(a.Catch[0].ErrorEquals, ElementsAre("E", "F"));
  EXPECT_THAT(a.PossibleNextStates(), ElementsAre("Fail", "S")) << "catch targets come first";
  EXPECT_TRUE(sm.States.at("Fail").PossibleNextStates().empty());
}

TEST(DefinitionTest, MalformedCatchIsIgnored) {
  auto d = StateMachineDefinitionFromJSON(
      R"({"StartAt":"A","States":{"A":{"Type":"Task","Next":"S","Catch":[{"ErrorEquals":"E","Next":"S"}]},
          "S":{"Type":"Succeed"}}})",
      Factory());
  ASSERT_TRUE(d.has_value()) << d.error().What();
  EXPECT_TRUE((*d)->States.at("A").Catch.empty());
}

TEST(DefinitionTest, GivenBuilderReplacesTheBuiltInOfItsName) {
  auto factory = NewStateFactory({{"Choice", std::make_shared<testing::TaskBuilder>()}});
  auto d = StateMachineDefinitionFromJSON(R"({"StartAt":"C","States":{"C":{"Type":"Choice","Next":"S"},
      "S":{"Type":"Succeed"}}})",
                                          factory);
  ASSERT_TRUE(d.has_value()) << d.error().What();
  EXPECT_NE(dynamic_cast<const testing::TaskState*>((*d)->States.at("C").state.get()), nullptr);
}

TEST(DefinitionTest, ChoiceListsDefaultThenRuleTargets) {
  auto d = StateMachineDefinitionFromJSON(
      R"({"StartAt":"C","States":{"C":{"Type":"Choice","Next":"Ignored","Default":"D",
          "Choices":[{"Expression":"true","next":"R1"},{"Expression":"false","Next":"R2"}]},
          "D":{"Type":"Succeed"},"R1":{"Type":"Succeed"},"R2":{"Type":"Succeed"}}})",
      Factory());
  ASSERT_TRUE(d.has_value()) << d.error().What();
  EXPECT_THAT((*d)->States.at("C").PossibleNextStates(), ElementsAre("D", "R1", "R2"));
}

}  // namespace
}  // namespace vytrig::workflow
