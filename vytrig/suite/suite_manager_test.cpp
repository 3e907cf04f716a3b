#include "vytrig/suite/suite_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/testing/temp_dir.h"
#include "vytrig/logger/logger.h"
#include "vytrig/suite/defaults.h"
#include "vytrig/suite/test_tree.h"
#include "vytrig/suite/version.h"

namespace vytrig::suite {
namespace {

using testing::TempTree;

using base::testing::ReadFile;

class Repo : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = std::make_shared<logger::MemorySink>();
    logger::SetDefaultLogger(log_)->SetLevel(logger::Level::Debug);
  }
  void TearDown() override { logger::ResetForTesting(); }

  std::string Log() const { return log_->Text(); }

  std::shared_ptr<logger::MemorySink> log_;
  TempTree tree_;
};

const std::string kExecution =
    R"("execution":{"timeout":1000,"mac":{"cmd":"m"},"linux":{"cmd":"./t"},"win":{"cmd":"w"}})";

std::string SuiteJson(const std::string& id) {
  return R"({"id":")" + id + R"(","title":"T","details":"D","userDataRequired":false})";
}
std::string GroupJson(const std::string& id) { return R"({"id":")" + id + R"(","title":"G","details":"D"})"; }
std::string TestJson(const std::string& id, const std::string& extra = "") {
  return R"({"id":")" + id + R"(","title":"T","details":"D",)" + kExecution + extra + "}";
}

// A valid YAML suite "s_1.0" with group g1 holding test t1.
void MinimalSuite(const TempTree& t, const std::string& folder = "s_1.0") {
  t.Write(folder + "/suite/suite.json", SuiteJson(folder));
  t.Write(folder + "/suite/test_orchestrator.yaml", "Order:\n  - - \"*\"\n");
  t.Write(folder + "/suite/g1/group.json", GroupJson("g1"));
  t.Write(folder + "/suite/g1/t1/test.json", TestJson("t1"));
}

TEST_F(Repo, FixtureInstallation) {
  tree_.CopyFrom(VYT_SUITE_TESTDATA "/installation");
  const std::string root = tree_.Path("tests");
  auto repo = NewSuiteManager(root);
  ASSERT_TRUE(repo) << repo.error().What();
  auto& m = **repo;

  auto suites = m.ListSuites();
  ASSERT_EQ(suites.size(), 3u);

  auto older = m.SearchSuites("Zlk", "1.2.0");
  ASSERT_TRUE(older);
  const auto& s = **older;
  EXPECT_EQ(s.Id, "Zlk");
  EXPECT_EQ(s.Version, "1.2.0");
  EXPECT_EQ(s.AbsPath, root + "/Zlk_1.2.0");
  EXPECT_FALSE(s.IsYAMLTestOrchestrator);
  EXPECT_EQ(s.StateMachine, ReadFile(root + "/Zlk_1.2.0/suite/state_machine.json"));
  ASSERT_EQ(s.Groups.size(), 2u);
  EXPECT_EQ(s.Groups[0]->Id, "zeta");  // folder a_first
  EXPECT_EQ(s.Groups[1]->Id, "alpha");  // folder b_second
  ASSERT_EQ(s.Groups[0]->TestCases.size(), 2u);  // the broken one is left out
  const auto& connect = *s.Groups[0]->TestCases[0];
  EXPECT_EQ(connect.Id, "connect");
  EXPECT_EQ(connect.UniqueId, "zeta_connect");
  EXPECT_EQ(connect.SuiteId, "Zlk");
  EXPECT_EQ(connect.SuiteVersion, "1.2.0");
  EXPECT_EQ(connect.DirPath, root + "/Zlk_1.2.0/suite/a_first/t_one");
  EXPECT_TRUE(connect.RequiresDUT);
  EXPECT_EQ(connect.RequiredResources[0].Features[0].JobSlots, 1);
  const auto& reboot = *s.Groups[0]->TestCases[1];
  EXPECT_FALSE(reboot.RequiresDUT);
  ASSERT_EQ(reboot.Before.size(), 1u);
  EXPECT_EQ(reboot.Before[0]->GroupId, "reboot");
  EXPECT_TRUE(s.Groups[1]->TestCases[0]->GroupOptional);
  ASSERT_EQ(s.Before.size(), 1u);
  EXPECT_EQ(s.Before[0]->GroupId, "Zlk");
  EXPECT_NE(Log().find("unable to validate test JSON"), std::string::npos);
  EXPECT_NE(Log().find("a_first/t_two"), std::string::npos);

  auto newer = m.SearchSuites("Zlk", "1.3.0");
  ASSERT_TRUE(newer);
  EXPECT_TRUE((*newer)->IsYAMLTestOrchestrator);
  EXPECT_EQ((*newer)->UserDataSchema, ReadFile(root + "/Zlk_1.3.0/suite/userdata_schema.json"));
  auto cases = m.ListTestCases("Zlk_1.3.0", "solo");
  ASSERT_TRUE(cases);
  ASSERT_EQ(cases->size(), 2u);
  EXPECT_EQ((*cases)[0]->Id, "first");  // folder c1

  // The suite without a state machine gains the default orchestration file.
  auto plain = m.SearchSuites("NoSm", "1.0.0");
  ASSERT_TRUE(plain);
  EXPECT_TRUE((*plain)->IsYAMLTestOrchestrator);
  EXPECT_EQ(ReadFile(root + "/NoSm_1.0.0/suite/test_orchestrator.yaml"), kDefaultTestOrchestrator);
  EXPECT_EQ((*plain)->StateMachine, kDefaultTestOrchestrator);
  EXPECT_EQ(kDefaultTestOrchestrator.size(), 494u);

  // Folders that are not suites are logged and left out.
  EXPECT_NE(Log().find("Unable to parse suite directory dir=tools err=incorrect suite directory format: tools. Expected <suite>_<version>"), std::string::npos) << Log();
  EXPECT_NE(Log().find("Unable to parse suite directory dir=a_b_1.0"), std::string::npos);
  EXPECT_EQ(m.FindLatestSuiteById("Zlk"), "1.3.0");
}

TEST_F(Repo, ListSuitesCopiesShareGroups) {
  MinimalSuite(tree_);
  auto repo = NewSuiteManager(tree_.Root());
  ASSERT_TRUE(repo);
  auto copies = (*repo)->ListSuites();
  copies[0].Title = "changed";
  copies[0].Groups[0]->Title = "shared";
  auto original = (*repo)->SearchSuites("s", "1.0");
  EXPECT_EQ((*original)->Title, "T");
  EXPECT_EQ((*original)->Groups[0]->Title, "shared");
}

struct Mutation {
  const char* name;
  std::function<void(const TempTree&)> change;
  bool repositoryFails;
  std::string want;  // in the error when it fails, else in the log
  size_t suites;     // suites loaded when it does not fail
};

class RepoMutation : public Repo, public ::testing::WithParamInterface<Mutation> {};

TEST_P(RepoMutation, FailsOrLeavesOut) {
  const auto& c = GetParam();
  MinimalSuite(tree_);
  c.change(tree_);
  auto repo = NewSuiteManager(tree_.Root());
  if (c.repositoryFails) {
    ASSERT_FALSE(repo);
    EXPECT_NE(repo.error().What().find(c.want), std::string::npos) << repo.error().What();
    return;
  }
  ASSERT_TRUE(repo) << repo.error().What();
  EXPECT_EQ((*repo)->ListSuites().size(), c.suites);
  EXPECT_NE(Log().find(c.want), std::string::npos) << Log();
}

const std::string S = "s_1.0/suite/";

INSTANTIATE_TEST_SUITE_P(
    Cases, RepoMutation,
    ::testing::Values(
        Mutation{"suite_without_title", [](auto& t) { t.Write(S + "suite.json", R"({"id":"s_1.0","details":"D","userDataRequired":false})"); },
                 true, "The document is not compatible with schema.", 0},
        Mutation{"suite_syntax_error", [](auto& t) { t.Write(S + "suite.json", R"({"id":"s_1.0",)"); },
                 false, "unable to validate suite JSON", 0},
        Mutation{"suite_id_without_version", [](auto& t) { t.Write(S + "suite.json", SuiteJson("s")); },
                 false, "suite ID and directory name are expected to be identical suiteDirectory=s_1.0 suiteId=s", 0},
        Mutation{"missing_suite_json", [](auto& t) { std::filesystem::remove(t.Path(S + "suite.json")); },
                 false, "missing suite.json file", 0},
        Mutation{"missing_suite_folder", [](auto& t) { std::filesystem::rename(t.Path("s_1.0/suite"), t.Path("s_1.0/other")); },
                 false, "unable to find suite folder", 0},
        Mutation{"group_without_details", [](auto& t) { t.Write(S + "g2/group.json", R"({"id":"g2","title":"G"})"); },
                 false, "unable to validate group JSON", 1},
        Mutation{"duplicate_group_ids", [](auto& t) { t.Write(S + "g2/group.json", GroupJson("g1")); },
                 true, "GroupId cannot be the same in one suite: g1", 0},
        Mutation{"duplicate_test_ids_in_group", [](auto& t) { t.Write(S + "g1/t2/test.json", TestJson("t1")); },
                 true, "TestCaseId cannot be the same in one group: t1", 0},
        Mutation{"same_test_id_in_two_groups", [](auto& t) { t.Write(S + "g2/group.json", GroupJson("g2")); t.Write(S + "g2/t1/test.json", TestJson("t1")); },
                 false, "suite parsed", 1},
        Mutation{"both_state_machines", [](auto& t) { t.Write(S + "state_machine.json", "{}"); },
                 true, "both json and yaml test orchestrator files cannot be present", 0},
        Mutation{"state_machine_schema_violation", [](auto& t) {
                   std::filesystem::remove(t.Path(S + "test_orchestrator.yaml"));
                   t.Write(S + "state_machine.json", R"({"Comment":"c","StartAt":"M","States":{"M":{"Type":"Map","Next":"Succeed"},"Succeed":{"Type":"Succeed"},"Fail":{"Type":"Fail"}}})");
                 }, true, "States.M: Does not match a valid configuration format", 0},
        Mutation{"state_machine_syntax_error", [](auto& t) {
                   std::filesystem::remove(t.Path(S + "test_orchestrator.yaml"));
                   t.Write(S + "state_machine.json", "{");
                 }, false, "unable to validate test orchestrator against schema", 0},
        Mutation{"broken_yaml", [](auto& t) { t.Write(S + "test_orchestrator.yaml", "Order: [a\n"); },
                 true, "The document is not compatible with schema.: ", 0},
        Mutation{"yaml_schema_violation", [](auto& t) { t.Write(S + "test_orchestrator.yaml", "Order:\n  - [a, a]\n"); },
                 true, "The document is not compatible with schema.: 2 - The document is not compatible with schema.", 0},
        Mutation{"comment_only_yaml", [](auto& t) { t.Write(S + "test_orchestrator.yaml", "# nothing\n"); },
                 false, "suite parsed", 1},
        Mutation{"duplicate_resource_names", [](auto& t) {
                   t.Write(S + "g1/t2/test.json", TestJson("t2", R"(,"requiredResources":[{"name":"r"},{"name":"r","features":[{"name":"f"}]}])"));
                 }, false, "err=duplicate required resource name 'r' is present", 1},
        Mutation{"fractional_timeout", [](auto& t) {
                   t.Write(S + "g1/t2/test.json", R"({"id":"t2","title":"T","details":"D","execution":{"timeout":2.5,"mac":{"cmd":"m"},"linux":{"cmd":"l"},"win":{"cmd":"w"}}})");
                 }, false, "unable to unmarshall test JSON", 1},
        Mutation{"user_data_schema_missing", [](auto& t) {
                   t.Write(S + "suite.json", R"({"id":"s_1.0","title":"T","details":"D","userDataRequired":true})");
                 }, false, "unable to validate userdata", 0},
        Mutation{"default_file_cannot_be_written", [](auto& t) {
                   std::filesystem::remove(t.Path(S + "test_orchestrator.yaml"));
                   // A dangling link: absent to stat, and the write through it fails.
                   std::filesystem::create_symlink(t.Path("missing-dir/x.yaml"), t.Path(S + "test_orchestrator.yaml"));
                 }, false, "unable to write default test orchestrator to file: open ", 0},
        Mutation{"fifo_as_test_json", [](auto& t) {
                   std::filesystem::create_directories(t.Path(S + "g1/t2"));
                   ::mkfifo(t.Path(S + "g1/t2/test.json").c_str(), 0644);
                 }, false, "not a regular file", 1},
        // Texts of broken files and folder names are not mistaken for
        // repository-failing conditions.
        Mutation{"syntax_error_quoting_marker", [](auto& t) {
                   t.Write(S + "suite.json", "{\"id\": \"GroupId cannot be the same in one suite\",\n  x\n}");
                 }, false, "unable to validate suite JSON", 0},
        Mutation{"folder_name_quoting_marker", [](auto& t) {
                   t.Write("s_both json and yaml test orchestrator files cannot be present/suite/other.json", "{}");
                 }, false, "missing suite.json file", 1},
        Mutation{"file_in_root_ignored", [](auto& t) { t.Write("x_1.0", "file"); }, false, "suite parsed", 1}),
    [](const auto& info) { return info.param.name; });

TEST_F(Repo, RootMustBeAnExistingFolder) {
  auto missing = NewSuiteManager(tree_.Path("none"));
  ASSERT_FALSE(missing);
  EXPECT_NE(Log().find("Not a valid location to suite"), std::string::npos);
  tree_.Write("file", "x");
  auto file = NewSuiteManager(tree_.Path("file"));
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().What(), "not a valid location because root is not a directory");
  EXPECT_NE(Log().find("err=Location is not a directory"), std::string::npos) << Log();
}

TEST_F(Repo, LookupErrors) {
  MinimalSuite(tree_);
  auto repo = NewSuiteManager(tree_.Root());
  ASSERT_TRUE(repo);
  auto& m = **repo;
  EXPECT_EQ(m.SearchSuites("s", "2.0").error().What(), "suite with id 's_2.0' does not exist");
  EXPECT_EQ(m.SearchGroup("g9", "s", "1.0").error().What(), "group with id 'g9' in suite 's_1.0' does not exist");
  EXPECT_EQ(m.SearchGroup("g1", "x", "1.0").error().What(), "suite with id 'x_1.0' does not exist");
  EXPECT_EQ((*m.SearchGroup("g1", "s", "1.0"))->Id, "g1");
  EXPECT_EQ(m.ListGroups("s").error().What(), "suite with id 's' does not exist");
  EXPECT_EQ(m.ListTestCases("s_9", "g1").error().What(), "suite with id 's_9' does not exist");
  EXPECT_EQ(m.ListTestCases("s_1.0", "g9").error().What(), "group with id 'g9' does not exist");
  EXPECT_EQ(m.FindLatestSuiteById("unknown"), "");
}

TEST_F(Repo, LatestVersionComparesNumbers) {
  for (const char* v : {"1.9.0", "2.0.0", "1.10.0"}) MinimalSuite(tree_, std::string("s_") + v);
  auto repo = NewSuiteManager(tree_.Root());
  ASSERT_TRUE(repo) << repo.error().What();
  EXPECT_EQ((*repo)->FindLatestSuiteById("s"), "2.0.0");
}

TEST_F(Repo, DefaultSuiteAndGroup) {
  MinimalSuite(tree_, "Zlk_1.2.0");
  MinimalSuite(tree_, "Zlk_1.3.0");
  tree_.Write("Zlk_1.2.0/suite/g2/group.json", GroupJson("g2"));
  auto repo = NewSuiteManager(tree_.Root());
  ASSERT_TRUE(repo);
  auto key = DefaultSuiteKey(**repo);
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, "Zlk_1.3.0");
  EXPECT_NE(Log().find("Using suite: Zlk_1.3.0"), std::string::npos);
  auto one = DefaultGroupId(**repo, "Zlk_1.3.0");
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, "g1");
  EXPECT_NE(Log().find("Only one group exists, defaulting to group g1"), std::string::npos);
  auto two = DefaultGroupId(**repo, "Zlk_1.2.0");
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error().What(), "group-id not passed");
  EXPECT_NE(Log().find("failed to get groupId err=group-id not passed"), std::string::npos) << Log();
  auto missing = DefaultGroupId(**repo, "Zlk");
  ASSERT_FALSE(missing);
  EXPECT_NE(Log().find("unable to list groups suiteId=Zlk"), std::string::npos) << Log();
}

TEST_F(Repo, DefaultSuiteNeedsASuite) {
  auto repo = NewSuiteManager(tree_.Root());
  ASSERT_TRUE(repo);
  auto key = DefaultSuiteKey(**repo);
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().What(), "suite-id not passed");
  EXPECT_NE(Log().find("failed to get suiteId err=suite-id not passed"), std::string::npos) << Log();
}

TEST_F(Repo, SaveStateMachineReplacesContent) {
  tree_.Write("d/test_orchestrator.yaml", "old content that is longer\n");
  ASSERT_TRUE(SaveStateMachineToFile("new\n", tree_.Path("d")));
  EXPECT_EQ(ReadFile(tree_.Path("d/test_orchestrator.yaml")), "new\n");
  tree_.Write("e/other", "");
  ASSERT_TRUE(SaveStateMachineToFile("x", tree_.Path("e") + "/"));
  EXPECT_EQ(ReadFile(tree_.Path("e/test_orchestrator.yaml")), "x");
  EXPECT_FALSE(SaveStateMachineToFile("x", tree_.Path("missing/dir")));
}

struct VersionCase {
  const char* a;
  const char* b;
  bool want;
};

TEST(CompareVersionString, Table) {
  const VersionCase cases[] = {
      {"1.9.0", "2.0.0", true},   {"2.0.0", "1.9.0", false},  {"1.0", "1.0.0", true},
      {"1.0.0", "1.0", true},     {"1.2.3", "1.2.3-beta", true}, {"1.2.3-beta", "1.2.3", true},
      {"1.9.0", "1.10.0", true},  {"1.10.0", "1.9.0", false}, {".1.2.", "1.2", true},
      {"", "0.0.1", true},        {"0.0.1", "", false},       {"v2", "1", true},
      {" 3.0", "2.9", false},     {"-1.0", "0.0", true},      {"99999999999999999999.0", "1.0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareVersionString(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace vytrig::suite
