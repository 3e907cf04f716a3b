// RunTask and ValidateTestGroup over the real scheduler, executor and
// reporter, with shell scripts as test cases.
#include "vytrig/state/task_states.h"

#include <sys/stat.h>

#include <algorithm>
#include <future>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vytrig/state/state_fixture.h"

namespace vytrig::state {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::OneState;
using testing::Surroundings;
using ::testing::UnorderedElementsAre;

// The case ids of ran.txt.
std::vector<std::string> Ids(const std::vector<std::string>& lines) {
  std::vector<std::string> ids;
  for (const auto& l : lines) ids.push_back(l.substr(0, l.find(' ')));
  return ids;
}

class TaskStatesTest : public ::testing::Test {
 protected:
  void SetUp() override { logger::ResetForTesting(); }
  void TearDown() override { logger::ResetForTesting(); }
};

TEST_F(TaskStatesTest, RunTaskStoresGroupAndTestCaseVerdicts) {
  Surroundings s({{"G", {{"ok", 0}, {"bad", 1}}}, {"H", {{"fine", 0}}}});
  struct Case {
    std::string state;
    std::string var;
    bool verdict;
    bool suiteFailed;
  };
  const Case cases[] = {
      {R"({"Type":"RunTask","TestGroup":"H","ResultVar":"H_passed","Next":"Succeed"})", "H_passed", true, false},
      {R"({"Type":"RunTask","TestGroup":"G","ResultVar":"G_passed","Next":"Succeed"})", "G_passed", false, true},
      {R"({"Type":"RunTask","TestGroup":"G","TestCases":["ok"],"ResultVar":"G_ok_passed","Next":"Succeed"})",
       "G_ok_passed", true, true},
  };
  for (const auto& c : cases) {
    auto results = s.Run(OneState(c.state));
    ASSERT_EQ(results.front().Error, "") << c.state << results.front().Fail;
    EXPECT_EQ(s.Var(c.var), c.verdict) << c.state;
    EXPECT_EQ(s.Var(keys::kSuiteFailed), c.suiteFailed) << c.state;
  }
  EXPECT_THAT(Ids(s.Ran()), UnorderedElementsAre("fine", "ok", "bad", "ok"));
  EXPECT_EQ(s.Var(keys::kHasExecutionErrors), std::nullopt);
}

TEST_F(TaskStatesTest, LaterRunOfAFailedGroupKeepsItsVerdictFalse) {
  Surroundings s({{"G", {{"ok", 0}, {"bad", 1}}}});
  s.Run(OneState(R"({"Type":"RunTask","TestGroup":"G","ResultVar":"G_passed","Next":"Succeed"})"));
  s.ctx->Set(keys::kSuiteFailed, workflow::Value(false));
  s.Run(OneState(R"({"Type":"RunTask","TestGroup":"G","TestCases":["ok"],"ResultVar":"G_passed","Next":"Succeed"})"));
  EXPECT_EQ(s.Var("G_passed"), false) << "the suite result holds the earlier failure";
}

TEST_F(TaskStatesTest, GroupWhoseIdHoldsAnUnderscoreGetsItsOwnVerdict) {
  Surroundings s({{"my_group", {{"bad", 1}}}, {"my", {{"group", 0}}}});
  s.Run(OneState(R"({"Type":"RunTask","TestGroup":"my_group","ResultVar":"my_group_passed","Next":"Succeed"})"));
  EXPECT_EQ(s.Var("my_group_passed"), false);
  s.Run(OneState(
      R"({"Type":"RunTask","TestGroup":"my","TestCases":["group"],"ResultVar":"my_group_passed","Next":"Succeed"})"));
  EXPECT_EQ(s.Var("my_group_passed"), true) << "the test case 'group' of group 'my' passed";

  const std::tuple<std::string, std::vector<std::string>, bool> table[] = {
      {"G_passed", {"G"}, false},        {"G_T_passed", {"G"}, true},        {"my_group_passed", {"my_group"}, false},
      {"my_group_passed", {"my"}, true}, {"a_b_c_passed", {"a", "b"}, true}, {"passed", {"G"}, false},
      {"G_passed", {"x", "G"}, false},
  };
  for (const auto& [var, groups, testCaseLevel] : table) {
    EXPECT_EQ(isTestCaseLevelResultVar(var, groups), testCaseLevel) << var;
  }
}

TEST(VerdictTest, VerdictsReadTheAggregatedResult) {
  using junitreporter::types::JUnitTestCaseResult;
  junitreporter::types::JUnitTestSuiteResult suite;
  suite.Groups.resize(2);
  suite.Groups[0].Name = "G";
  suite.Groups[0].TestCases.resize(3);
  suite.Groups[0].TestCases[0].TestId = "ok";
  suite.Groups[0].TestCases[1].TestId = "skipped";
  suite.Groups[0].TestCases[1].Skipped = junitreporter::types::JUnitSkippedMessage{};
  suite.Groups[0].TestCases[2].TestId = "broken";
  suite.Groups[0].TestCases[2].Error = "execution error";
  suite.Groups[0].Errors = 1;
  suite.Groups[1].Name = "H";

  EXPECT_EQ(areAllGroupsPassed(suite, {"H"}), true);
  EXPECT_EQ(areAllGroupsPassed(suite, {"H", "G"}), false);
  auto missing = areAllGroupsPassed(suite, {"H", "Z", "G"});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "unable to find test group in junit suite result");
  EXPECT_EQ(missing.error().field, "groupId");
  EXPECT_EQ(missing.error().id, "Z");

  EXPECT_EQ(areAllTestCasePassed(suite, "G", {}), true);
  EXPECT_EQ(areAllTestCasePassed(suite, "G", {"ok", "skipped"}), true) << "a skipped case fails nothing";
  EXPECT_EQ(areAllTestCasePassed(suite, "G", {"ok", "broken"}), false);
  auto unknown = areAllTestCasePassed(suite, "G", {"ok", "nope"});
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().message, "unable to find test case in junit group result");
  EXPECT_EQ(unknown.error().field, "testId");
  EXPECT_EQ(unknown.error().id, "nope");
}

TEST_F(TaskStatesTest, ChoosesTestCasesFromTheStateOrTheCommandLine) {
  Surroundings s({{"G", {{"a_test", 0}, {"b_test", 0}, {"c_test", 0}}}});
  s.values.SpecificTestCases = {"b_test"};
  s.Context();
  s.ctx->Set("variant", workflow::Value("a"));
  struct Case {
    const char* name;
    std::string state;
    std::vector<std::string> ran;
  };
  const Case cases[] = {
      {"absent: the command line's", R"({"Type":"RunTask","TestGroup":"G","Next":"Succeed"})", {"b_test"}},
      {"empty: every case",
       R"({"Type":"RunTask","TestGroup":"G","TestCases":[],"Next":"Succeed"})",
       {"a_test", "b_test", "c_test"}},
      {"placeholder resolved",
       R"({"Type":"RunTask","TestGroup":"G","TestCases":["{{$.variant}}_test"],"Next":"Succeed"})",
       {"a_test"}},
      {"skip list",
       R"({"Type":"RunTask","TestGroup":"G","TestCases":[],"TestCasesToSkip":["b_test"],"Next":"Succeed"})",
       {"a_test", "c_test"}},
  };
  size_t seen = 0;
  for (const auto& c : cases) {
    auto results = s.Run(OneState(c.state));
    EXPECT_EQ(results.front().Error, "") << c.name;
    auto ran = Ids(s.Ran());
    std::vector<std::string> now(ran.begin() + static_cast<std::ptrdiff_t>(seen), ran.end());
    std::sort(now.begin(), now.end());  // two devices: runs may end in any order
    EXPECT_EQ(now, c.ran) << c.name;
    seen = ran.size();
  }
}

TEST_F(TaskStatesTest, ChoiceErrorsEndTheStateBeforeAnythingRuns) {
  Surroundings s({{"G", {{"a", 0}}}});
  struct Case {
    const char* name;
    std::string state;
    std::string error;
    std::string message;
  };
  const Case cases[] = {
      {"no group anywhere", R"({"Type":"RunTask","Next":"Succeed"})", kRunTaskError,
       "A test group was not provided in this RunTask state and the test runner did not provide specific test groups "
       "through the CLI. A RunTask state without a test group provided is only valid if there are specific groups "
       "provided by the test runner. Either provide a test group in the RunTask state or add a Choice state which "
       "checks for specific test groups before the RunTask state."},
      {"no group for validation", R"({"Type":"ValidateTestGroup","Next":"Succeed"})", kValidationTaskError,
       "A test group was not provided in this ValidateTestGroup state and the test runner did not provide specific "
       "test groups through the CLI. A ValidateTestGroup state without a test group provided is only valid if there "
       "are specific groups provided by the test runner. Either provide a test group in the ValidateTestGroup state "
       "or add a Choice state which checks for specific test groups before the ValidateTestGroup state."},
      {"unknown group", R"({"Type":"RunTask","TestGroup":"Z","Next":"Succeed"})", kRunTaskError,
       "The groupId 'Z' does not exist in suite 'suiteX_1.0.0'. Please provide a valid groupId. You may run the "
       "'list-groups' command to view all the valid groups."},
      {"placeholder without a value",
       R"({"Type":"RunTask","TestGroup":"G","TestCases":["{{$.nothing}}","a"],"Next":"Succeed"})", kRunTaskError,
       "The following test cases '[{{$.nothing}}]' in group 'G' does not have correct placeholders. Please provide "
       "valid placeholders in testIds."},
      {"cases not in the group",
       R"({"Type":"ValidateTestGroup","TestGroup":"G","TestCases":["x","a","y"],"Next":"Succeed"})",
       kValidationTaskError,
       "The following test cases '[x y]' does not exist in group 'G'. Please provide valid testIds."},
  };
  for (const auto& c : cases) {
    s.ctx->Set(keys::kHasExecutionErrors, workflow::Value(false));
    auto results = s.Run(OneState(c.state));
    ASSERT_EQ(results.size(), 1u) << c.name << ": an uncaught error ends the run";
    EXPECT_EQ(results[0].Error, c.error) << c.name;
    ASSERT_FALSE(s.Messages("ERROR").empty()) << c.name;
    EXPECT_EQ(s.Messages("ERROR").back(), c.message) << c.name;
    EXPECT_EQ(s.Var(keys::kHasExecutionErrors), true) << c.name;
  }
  EXPECT_THAT(s.Ran(), IsEmpty());
  EXPECT_TRUE(s.reporter->FinalJunitSuiteResult().Groups.empty());
}

TEST_F(TaskStatesTest, CommandLineGroupsServeAStateWithoutAGroup) {
  Surroundings s({{"G", {{"a", 0}}}, {"H", {{"b", 1}}}});
  s.values.SpecificTestGroups = {"H", "G"};
  auto results = s.Run(OneState(R"({"Type":"RunTask","ResultVar":"all_passed","Next":"Succeed"})"));
  EXPECT_EQ(results.front().Error, "");
  EXPECT_THAT(Ids(s.Ran()), UnorderedElementsAre("a", "b"));
  EXPECT_EQ(s.Var("all_passed"), false);
}

TEST_F(TaskStatesTest, ParallelRunTasksShareTheSuiteAndTheContext) {
  Surroundings s({{"G", {{"g1", 0}, {"g2", 0}}}, {"H", {{"h1", 1}}}});
  auto results = s.Run(R"({"Comment":"p","StartAt":"P","States":{
      "P":{"Type":"Parallel","Next":"Succeed","Branches":[
        {"Comment":"g","StartAt":"R","States":{"R":{"Type":"RunTask","TestGroup":"G","ResultVar":"G_passed","Next":"Succeed"},
                                              "Succeed":{"Type":"Succeed"},"Fail":{"Type":"Fail"}}},
        {"Comment":"h","StartAt":"R","States":{"R":{"Type":"RunTask","TestGroup":"H","ResultVar":"H_passed","Next":"Succeed"},
                                              "Succeed":{"Type":"Succeed"},"Fail":{"Type":"Fail"}}}]},
      "Succeed":{"Type":"Succeed"},"Fail":{"Type":"Fail"}}})");
  ASSERT_EQ(results.size(), 2u) << results.front().Fail;
  EXPECT_EQ(s.Var("G_passed"), true);
  EXPECT_EQ(s.Var("H_passed"), false);
  EXPECT_EQ(s.Var(keys::kSuiteFailed), true);
  EXPECT_THAT(Ids(s.Ran()), UnorderedElementsAre("g1", "g2", "h1"));
  EXPECT_EQ(s.reporter->FinalJunitSuiteResult().Groups.size(), 2u);
}

TEST_F(TaskStatesTest, InterruptedRunTaskAddsNoResultAndSetsNoVerdict) {
  Surroundings s({{"G", {{"waits", 0}}}});
  const std::string fifo = s.env.dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  s.env.Script("G/waits", "cat " + fifo + " >/dev/null");
  auto run = std::async(std::launch::async, [&] {
    return s.Run(OneState(R"({"Type":"RunTask","TestGroup":"G","ResultVar":"G_passed","Next":"Succeed"})"));
  });
  {
    std::ofstream writer(fifo);  // opens once the test case reads: it is running
    ASSERT_TRUE(s.env.tasks->CancelTasks(std::chrono::seconds(0)));
  }
  auto results = run.get();
  EXPECT_EQ(results.front().Error, "");
  EXPECT_EQ(s.Var("G_passed"), std::nullopt);
  EXPECT_EQ(s.Var(keys::kSuiteFailed), false);
  EXPECT_TRUE(s.reporter->FinalJunitSuiteResult().Groups.empty());
}

TEST_F(TaskStatesTest, ValidateTestGroupRunsInValidationModeAndCollectsFindings) {
  Surroundings s({{"V", {{"clean", 0}, {"finding", 0}, {"crash", 3}}}});
  s.Validation("V", "clean", R"({"wifi": ""})");
  s.Validation("V", "finding", R"({"wifi": "no network named lab"})");
  s.Validation("V", "crash", R"({})");
  auto results = s.Run(R"({"Comment":"v","StartAt":"V","States":{
      "V":{"Type":"ValidateTestGroup","TestGroup":"V","Next":"Show"},
      "Show":{"Type":"ValidateTestGroupResult","Next":"Succeed"},
      "Succeed":{"Type":"Succeed"},"Fail":{"Type":"Fail"}}})");
  ASSERT_EQ(results.size(), 3u) << results.back().Error << results.back().Fail;
  for (const auto& line : s.Ran()) EXPECT_THAT(line, ::testing::EndsWith(" --validate true")) << line;
  for (const auto& tc : s.suite->Groups[0]->TestCases) {
    EXPECT_EQ(tc->Execution.Linux.Args.size(), 1u) << "the suite in the context keeps its arguments";
  }
  EXPECT_FALSE(s.suite->IsValidationSuite);
  EXPECT_EQ(s.Var(keys::kHasValidationErrors), true);
  EXPECT_THAT(s.Messages("ERROR"),
              ElementsAre("Some information provided or your device configuration is invalid. Please address the "
                          "following issues which are preventing the tests from running:\n\"wifi\": no network named "
                          "lab\n\n\n"));
  EXPECT_TRUE(s.reporter->FinalJunitSuiteResult().Groups.empty()) << "validation runs are not reported";
}

TEST_F(TaskStatesTest, CleanValidationLogsNothing) {
  Surroundings s({{"V", {{"clean", 0}}}});
  s.Validation("V", "clean", R"({"wifi": "", "nested": {"x": ""}})");
  auto results = s.Run(R"({"Comment":"v","StartAt":"V","States":{
      "V":{"Type":"ValidateTestGroup","TestGroup":"V","Next":"Show"},
      "Show":{"Type":"ValidateTestGroupResult","Next":"Succeed"},
      "Succeed":{"Type":"Succeed"},"Fail":{"Type":"Fail"}}})");
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[1].Error, "");
  EXPECT_THAT(s.Messages("ERROR"), IsEmpty());
  EXPECT_EQ(s.Var(keys::kHasValidationErrors), std::nullopt);
}

TEST_F(TaskStatesTest, ValidationRunWithoutAResultFileIsAnError) {
  Surroundings s({{"V", {{"silent", 0}}}});
  auto results = s.Run(OneState(R"({"Type":"ValidateTestGroup","TestGroup":"V","Next":"Succeed"})"));
  EXPECT_EQ(results.front().Error, kValidationTaskError);
  EXPECT_THAT(s.Messages("ERROR"), ElementsAre("Unable to add validation result to report"));
  EXPECT_EQ(s.Var(keys::kHasExecutionErrors), true);
}

TEST_F(TaskStatesTest, CaughtRunTaskErrorContinuesAtItsTarget) {
  Surroundings s({{"G", {{"a", 0}}}});
  auto results = s.Run(R"({"Comment":"c","StartAt":"R","States":{
      "R":{"Type":"RunTask","TestGroup":"Nope","Next":"Succeed","Catch":[{"ErrorEquals":["RunTaskError"],"Next":"L"}]},
      "L":{"Type":"LogMessage","Level":"warn","Message":"recovered","Next":"Succeed"},
      "Succeed":{"Type":"Succeed"},"Fail":{"Type":"Fail"}}})");
  EXPECT_THAT(workflow::testing::Path(results), ElementsAre("R", "L", "Succeed"));
  EXPECT_THAT(s.Messages("WARN"), ElementsAre("recovered"));
}

}  // namespace
}  // namespace vytrig::state
