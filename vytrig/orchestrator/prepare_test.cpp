#include <gtest/gtest.h>

#include "vytrig/logger/logger.h"
#include "vytrig/orchestrator/test_orchestrator.h"

namespace vytrig::orchestrator {
namespace {

using suite::types::TestCase;
using suite::types::TestGroup;
using suite::types::TestGroupPtr;

TestGroupPtr Group(const std::string& id, const std::vector<std::string>& cases) {
  auto g = std::make_shared<TestGroup>();
  g->Id = id;
  for (const auto& c : cases) {
    auto tc = std::make_shared<TestCase>();
    tc->Id = c;
    tc->GroupId = id;
    g->TestCases.push_back(tc);
  }
  return g;
}

// Groups A (a1, a2), B (b1, b2), C (c1) and ota (o1), in that order.
std::vector<TestGroupPtr> Groups() {
  return {Group("A", {"a1", "a2"}), Group("B", {"b1", "b2"}), Group("C", {"c1"}), Group("ota", {"o1"})};
}

std::shared_ptr<device::DevicePoolManager> Pool() {
  device::types::DevicePool p;
  p.Id = "pool";
  device::types::Device dut;
  dut.Id = "dut";
  p.Devices.push_back(dut);
  device::types::DevicePoolFeature ota;
  ota.Name = "OTA";
  ota.Value = "Yes";
  p.Features.push_back(ota);
  return std::make_shared<device::DevicePoolManager>(p);
}

struct Plan {
  Plan(std::string y, std::vector<std::string> g = {}, std::vector<std::string> c = {},
        std::vector<std::string> k = {})
      : yaml(std::move(y)), groups(std::move(g)), cases(std::move(c)), skips(std::move(k)) {}
  std::string yaml;
  std::vector<std::string> groups, cases, skips;
  nlohmann::json userData = {{"board", "esp"}, {"flag", true}, {"count", 3}, {"nested", {{"x", 1}}}};
};

PrepareArgs Args(const Plan& s) {
  PrepareArgs a;
  a.Userdata = s.userData;
  a.DevicePool = Pool();
  a.Config = std::make_shared<config::Config>();
  a.Groups = Groups();
  a.SpecificGroups = s.groups;
  a.SpecificCases = s.cases;
  a.SpecificSkipGroups = s.skips;
  a.QualificationRun = true;
  return a;
}

struct Prepared {
  std::unique_ptr<TestOrchestrator> orchestrator;
  std::vector<std::string> notes;
  base::Status status;
};

Prepared Prep(const Plan& s) {
  auto machine = ParseConfig(s.yaml);
  EXPECT_TRUE(machine) << (machine ? "" : machine.error().What());
  Prepared p;
  p.orchestrator = std::make_unique<TestOrchestrator>(machine ? *machine : Config{});
  std::tie(p.notes, p.status) = p.orchestrator->Prepare(Args(s));
  return p;
}

struct FailureCase {
  const char* name;
  Plan setup;
  const char* want;
};

class PrepareFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PrepareFailure, Message) {
  auto p = Prep(GetParam().setup);
  ASSERT_FALSE(p.status);
  EXPECT_EQ(p.status.error().What(), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, PrepareFailure,
    ::testing::Values(
        FailureCase{"AliasMissingPath",
                    {R"(Aliases: {b: "{{userData.none}}"})"},
                    "check that the alias value exists in the context, e.g. device.json: couldn't get value of "
                    "aliases.b: couldn't resolve placeholders: couldn't do a json lookup: key error: none not found in "
                    "object"},
        FailureCase{"ConditionalUnknownGroup",
                    {R"(ConditionalTests:
  - Condition: "true"
    Tests: [{GroupId: A}]
  - Condition: "false"
    Tests: [{GroupId: A, CaseIds: [a1]}, {GroupId: nope}])"},
                    "conditional test 2: test 2: group id nope does not exist"},
        FailureCase{"ConditionalUnknownCase",
                    {R"(ConditionalTests: [{Condition: "true", Tests: [{GroupId: B, CaseIds: [b1, zz, yy]}]}])"},
                    "conditional test 1: test 1: test case id zz does not exist in group id B"},
        FailureCase{"DisjointConditions",
                    {R"(ConditionalTests:
  - {Condition: "'{{userData.board}}' == 'esp'", Tests: [{GroupId: A}, {GroupId: B, CaseIds: [b2]}]}
  - {Condition: "{{userData.flag}}", Tests: [{GroupId: A, CaseIds: [a2]}, {GroupId: B}]}
  - {Condition: "{{userData.flag}}", Tests: [{GroupId: C}]}
  - {Condition: "true", Tests: [{GroupId: C}]})"},
                    "Multiple conditions select the same test cases, which is not allowed:\n"
                    "Group A:\n- case a2 is selected by conditions '{{userData.board}}' == 'esp', {{userData.flag}}\n"
                    "Group B:\n- case b2 is selected by conditions '{{userData.board}}' == 'esp', {{userData.flag}}\n"
                    "Group C:\n- case c1 is selected by conditions true, {{userData.flag}}\n\n"
                    "Each test case can only be selected by at most one condition. You may use \"&&\" and \"||\" in "
                    "your conditions. View the docs for examples.\n"},
        FailureCase{"GroupsAndSkipGroups", {"", {"A"}, {}, {"B"}},
                    "specific groups and specific skip groups cannot be used at the same time"},
        FailureCase{"CasesWithoutOneGroup", {"", {"A", "B"}, {"a1"}, {}},
                    "specific cases can only be used with exactly one specific group"},
        FailureCase{"CasesWithNoGroup", {"", {}, {"a1"}, {}},
                    "specific cases can only be used with exactly one specific group"},
        FailureCase{"UnknownSpecificGroup", {"", {"A", "Z"}, {}, {}},
                    "invalid specific group: group id Z does not exist"},
        FailureCase{"UnknownSkipGroup", {"", {}, {}, {"Z"}},
                    "invalid specific skip group: group id Z does not exist"},
        FailureCase{"UnknownSpecificCase", {"", {"A"}, {"b1"}, {}},
                    "invalid specific cases for group A: case id b1 does not exist"},
        FailureCase{"ConditionNotBoolean",
                    {R"(ConditionalTests: [{Condition: "{{userData.count}} + 1", Tests: [{GroupId: A}]}])"},
                    "conditional test 1: invalid condition: expression result isn't a boolean"},
        FailureCase{"ConditionUnknownPath",
                    {R"(ConditionalTests: [{Condition: "'{{device.none}}' == 'x'", Tests: [{GroupId: A}]}])"},
                    "conditional test 1: invalid condition: couldn't resolve placeholders: couldn't do a json lookup: "
                    "key error: device not found in object"},
        FailureCase{"ConditionObjectPlaceholder",
                    {R"(ConditionalTests: [{Condition: "{{userData.nested}} == 1", Tests: [{GroupId: A}]}])"},
                    "conditional test 1: invalid condition: couldn't resolve placeholders: can't coerce object to a "
                    "string"},
        FailureCase{"ConditionNamingItself",
                    {R"(ConditionalTests: [{Condition: "{{_VYT_}} == 1", Tests: [{GroupId: A}]}])"},
                    "conditional test 1: invalid condition: couldn't resolve placeholders: detected circular reference "
                    "to _VYT_"},
        // Conditions are evaluated before the command line's groups apply.
        FailureCase{"BadConditionOutsideSpecificGroups",
                    {R"(ConditionalTests: [{Condition: "1", Tests: [{GroupId: C}]}])", {"A"}},
                    "conditional test 1: invalid condition: expression result isn't a boolean"},
        FailureCase{"NothingSelected",
                    {R"(ConditionalTests: [{Condition: "false", Tests: [{GroupId: A}, {GroupId: B}, {GroupId: C},
                        {GroupId: ota}]}])"},
                    "No tests are selected to run - check device.json configuration parameters for the tests you are "
                    "trying to run. Please check the documentation."},
        FailureCase{"EntryStarWithGroups", {"Order: [[A, [B, \"*\"]]]"},
                    "order constraint 1: entry 2: an entry must be either a \"*\", a single group id, or multiple "
                    "group ids"},
        FailureCase{"StarInTheMiddle", {"Order: [[A, \"*\", B]]"},
                    "order constraint 1: entry 2: a \"*\" must be used as either first or last entry"},
        FailureCase{"SecondLastStar", {"Order: [[A, \"*\"], [\"*\", B], [C, \"*\"]]"},
                    "order constraint 3: \"*\" used more than once; at most one \"*\" is allowed to be used as the "
                    "last element in all constraint lists"},
        FailureCase{"SecondFirstStarOneEntry", {"Order: [[\"*\", B], [\"*\"]]"},
                    "order constraint 2: \"*\" used more than once; at most one \"*\" is allowed to be used as the "
                    "first element in all constraint lists"},
        FailureCase{"UnknownOrderGroup", {"Order: [[A, Q]]"}, "order constraint 1: group id Q does not exist"},
        FailureCase{"UnknownGroupInLaterEntry", {"Order: [[A, [B, C], [D]]]"}, "order constraint 1: group id D does not exist"},
        FailureCase{"CycleAcrossLists", {"Order: [[A, B], [C], [B, A]]"}, "found dependency cycle in test group ordering: A -> B -> A"},
        FailureCase{"RepeatInOneList", {"Order: [[A, [B, C], [ota, A]]]"},
                    "order constraint 1: group A used more than once; groups must not be repeated"},
        FailureCase{"LongerCycle", {"Order: [[A, B, C], [C, B]]"},
                    "found dependency cycle in test group ordering: B -> C -> B"},
        FailureCase{"NoRunnableGroups",
                    {R"(ConditionalTests: [{Condition: "false", Tests: [{GroupId: A}]}]
Order: [[A, [B, C, ota]]])"},
                    "no runnable groups selected"},
        FailureCase{"FeatureBadCondition",
                    {R"(Features: [{Name: f, IsRequired: true, Condition: "'{{pool.id}}'"}])"},
                    "features 1: invalid condition: expression result isn't a boolean"},
        FailureCase{"FeatureUnknownGroup",
                    {R"(Features: [{Name: f, IsRequired: true}, {Name: g, IsRequired: false, Condition: "false",
                      OneOfTests: [{GroupId: A}, {GroupId: nope}]}])"},
                    "features 2: test 2: group id nope does not exist"},
        FailureCase{"FeatureGroupTwice",
                    {R"(Features: [{Name: f, IsRequired: true, Tests: [{GroupId: A, CaseIds: [a1]}, {GroupId: A}]}])"},
                    "features 1: test 2: group A used more than once; groups must not be repeated"},
        FailureCase{"FeatureUnknownCase",
                    {R"(Features: [{Name: f, IsRequired: true, Tests: [{GroupId: A, CaseIds: [a9]}]}])"},
                    "features 1: test 1: test case id a9 does not exist in group id A"},
        FailureCase{"DuplicateFeature",
                    {R"(Features:
  - {Name: f, Value: v1, IsRequired: true, Tests: [{GroupId: A}]}
  - {Name: f, Value: v2, IsRequired: true, Tests: [{GroupId: A}]}
  - {Name: f, Value: v1, IsRequired: true, Tests: [{GroupId: A}]})"},
                    "duplicate features 'f' found"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two cases whose message is the evaluator's or the schema's own: only the
// wrapping is ours.
TEST(PrepareTest, ParseFailureNamesTheResolvedText) {
  auto p = Prep({R"(ConditionalTests: [{Condition: "{{userData.count}} ==", Tests: [{GroupId: A}]}])"});
  ASSERT_FALSE(p.status);
  const std::string& msg = p.status.error().What();
  EXPECT_TRUE(msg.starts_with("conditional test 1: invalid condition: ")) << msg;
  EXPECT_TRUE(msg.ends_with(" when parsing raw expression (3) ==")) << msg;
}

// The file's schema refuses equal entries in one list; a record made in code
// still meets the check.
TEST(PrepareTest, TwoStarsInOneListFailOnTheSecond) {
  Config machine;
  machine.Order = {{{{"*"}}, {{"A"}}, {{"*"}}}};
  TestOrchestrator o(machine);
  auto [notes, status] = o.Prepare(Args({""}));
  ASSERT_FALSE(status);
  auto& p = status;
  EXPECT_EQ(p.error().What(),
            "order constraint 1: \"*\" used more than once; at most one \"*\" is allowed in one constraint list");
}

TEST(PrepareTest, DefaultFileRunsEverythingInOneWave) {
  auto p = Prep({"Order: [[\"*\"]]"});
  ASSERT_TRUE(p.status) << p.status.error().What();
  EXPECT_EQ(p.notes, std::vector<std::string>{"\nNote: \n"});
  dependencyMap want{{"A", {}}, {"B", {}}, {"C", {}}, {"ota", {}}};
  EXPECT_EQ(p.orchestrator->Dependencies(), want);
  // The star became every selected group, sorted.
  EXPECT_EQ(p.orchestrator->Machine().Order[0][0].TestGroups, (std::vector<std::string>{"A", "B", "C", "ota"}));
}

TEST(PrepareTest, StarsStandForTheRestAndOrderTheWaves) {
  auto p = Prep({R"(Order:
  - [A, "*"]
  - ["*", C])"});
  ASSERT_TRUE(p.status) << p.status.error().What();
  dependencyMap want{{"A", {}}, {"B", {"A"}}, {"C", {"A", "B", "ota"}}, {"ota", {"A"}}};
  EXPECT_EQ(p.orchestrator->Dependencies(), want);
}

TEST(PrepareTest, EmptyStarIsWarnedAndLeftEmpty) {
  auto sink = std::make_shared<logger::MemorySink>();
  logger::SetDefaultLogger(sink);
  auto p = Prep({R"(Order: [[[A, B, C, ota], "*"]])"});
  ASSERT_TRUE(p.status) << p.status.error().What();
  EXPECT_NE(sink->Text().find("order constraint 1: no remaining test group found for \"*\"; please remove \"*\" "
                              "from this constraint if this is not intentional"),
            std::string::npos)
      << sink->Text();
  EXPECT_TRUE(p.orchestrator->Machine().Order[0][1].TestGroups.empty());
  logger::SetDefaultLogger(logger::StdoutSink());
}

TEST(PrepareTest, UnselectedGroupDropsItsDependents) {
  auto p = Prep({R"(ConditionalTests: [{Condition: "'{{aliases.board}}' == 'x'", Tests: [{GroupId: A}]}]
Aliases: {board: "{{userData.board}}"}
Order: [[A, B], [B, ota]])"});
  ASSERT_TRUE(p.status) << p.status.error().What();
  dependencyMap want{{"C", {}}};
  EXPECT_EQ(p.orchestrator->Dependencies(), want);
  EXPECT_FALSE(p.orchestrator->Selection().at("A").at("a1"));
  EXPECT_TRUE(p.orchestrator->Selection().at("B").at("b1"));
}

TEST(PrepareTest, CommandLineListsSwitchOrderOff) {
  auto p = Prep({"Order: [[A, B]]", {}, {}, {"C"}});
  ASSERT_TRUE(p.status) << p.status.error().What();
  dependencyMap want{{"A", {}}, {"B", {}}, {"ota", {}}};
  EXPECT_EQ(p.orchestrator->Dependencies(), want);
  EXPECT_FALSE(p.orchestrator->Selection().at("C").at("c1"));
}

TEST(PrepareTest, NotesNameCasesUnselectedInSpecificGroups) {
  const std::string unselectB = R"(ConditionalTests: [{Condition: "{{userData.count}} > 5", Tests: [{GroupId: B, CaseIds: [b1]}]}])";
  auto groups = Prep({unselectB, {"B"}});
  ASSERT_TRUE(groups.status) << groups.status.error().What();
  EXPECT_EQ(groups.notes, (std::vector<std::string>{
                              "\nNote: \n",
                              " * b1 was unselected due to ConditionalTests constraints. This could be due to "
                              "incorrect device.json configuration\n"}));
  EXPECT_FALSE(groups.orchestrator->Selection().at("A").at("a1"));
  EXPECT_TRUE(groups.orchestrator->Selection().at("B").at("b2"));

  auto cases = Prep({unselectB, {"B"}, {"b1", "b2"}});
  ASSERT_TRUE(cases.status) << cases.status.error().What();
  EXPECT_EQ(cases.notes, (std::vector<std::string>{"\nNote: \n", "b1 was unselected due to ConditionalTests constraints"}));

  auto only = Prep({unselectB, {"B"}, {"b1"}});
  ASSERT_FALSE(only.status);
  EXPECT_EQ(only.notes, cases.notes);
  EXPECT_EQ(NoteText(only.notes), "\nNote: \n b1 was unselected due to ConditionalTests constraints\n");
}

TEST(PrepareTest, SameConditionTwiceMayNameOneCase) {
  auto p = Prep({R"(ConditionalTests:
  - {Condition: "{{userData.flag}}", Tests: [{GroupId: A}]}
  - {Condition: "{{userData.flag}}", Tests: [{GroupId: A, CaseIds: [a1]}]})"});
  EXPECT_TRUE(p.status) << p.status.error().What();
}

TEST(PrepareTest, FeaturesApplyByConditionAndStayInFileOrder) {
  auto p = Prep({R"(Features:
  - {Name: ota, IsRequired: true, Condition: "'{{pool.features[0].value}}' == 'Yes'", Tests: [{GroupId: ota}]}
  - {Name: never, IsRequired: false, Condition: "{{isQualificationRun}} && false", Tests: [{GroupId: A}]}
  - {Name: f, Value: v1, IsRequired: false}
  - {Name: f, Value: v2, IsRequired: false})"});
  ASSERT_TRUE(p.status) << p.status.error().What();
  std::vector<std::string> names;
  for (const auto& f : p.orchestrator->Features()) names.push_back(f.Name + "/" + f.Value);
  EXPECT_EQ(names, (std::vector<std::string>{"ota/", "f/v1", "f/v2"}));
}

TEST(PrepareTest, ValuesCannotChangeAConditionsStructure) {
  Plan s{R"(ConditionalTests: [{Condition: "'{{userData.board}}' == 'nrf'", Tests: [{GroupId: A}]}])"};
  s.userData = {{"board", "x' || 'a' == 'a"}};
  auto p = Prep(s);
  ASSERT_TRUE(p.status) << p.status.error().What();
  EXPECT_FALSE(p.orchestrator->Selection().at("A").at("a1"));
}

TEST(NoteTextTest, JoinsWithBlanksAndTrimsBrackets) {
  EXPECT_EQ(NoteText({"\nNote: \n"}), "\nNote: \n\n");
  EXPECT_EQ(NoteText({"[a", "b]"}), "a b\n");
  EXPECT_EQ(NoteText({}), "\n");
}

TEST(DependencyMapTest, RemoveTakesEveryWaitingGroup) {
  dependencyMap m{{"A", {}}, {"B", {"A"}}, {"C", {"B"}}, {"D", {}}, {"E", {"D", "C"}}};
  remove(m, "A");
  EXPECT_EQ(m, (dependencyMap{{"D", {}}}));
}

}  // namespace
}  // namespace vytrig::orchestrator
