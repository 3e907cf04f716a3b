#include <gtest/gtest.h>

#include "vytrig/suite/types/json_form.h"
#include "vytrig/suite/types/records.h"
#include "vytrig/suite/types/suite_arr.h"

namespace vytrig::suite::types {
namespace {

const char* kTestJson = R"({"id":"t1","title":"T","details":"D",
  "execution":{"timeout":1000,"mac":{"cmd":"m"},"linux":{"cmd":"./run","args":["{{device.id}}"]},"win":{"cmd":"w"}},
  "requiredResources":[{"name":"r1","features":[{"name":"f","jobSlots":0},{"name":"g","jobSlots":3}]}],
  "unknownKey":1})";

TEST(TestCaseJson, RequireDutDefaultsToTrueAndFalseIsRead) {
  TestCase t;
  ASSERT_TRUE(ReadJson(kTestJson, t));
  EXPECT_TRUE(t.RequiresDUT);
  EXPECT_EQ(t.Execution.Timeout, 1000);
  EXPECT_EQ(t.Execution.Linux.Args, std::vector<std::string>{"{{device.id}}"});
  ASSERT_EQ(t.RequiredResources.size(), 1u);
  EXPECT_EQ(t.RequiredResources[0].Features[1].JobSlots, 3);

  TestCase noDut;
  ASSERT_TRUE(ReadJson(R"({"id":"t","requireDUT":false})", noDut));
  EXPECT_FALSE(noDut.RequiresDUT);
}

TEST(TestCaseJson, KeysMatchWithoutRegardToCaseAndNullEmptiesALink) {
  TestCase t;
  t.Before = {std::make_shared<TestCase>()};
  ASSERT_TRUE(ReadJson(R"({"ID":"t","RequireDut":false,"EXECUTION":{"Timeout":5},"before":null})", t));
  EXPECT_EQ(t.Id, "t");
  EXPECT_FALSE(t.RequiresDUT);
  EXPECT_EQ(t.Execution.Timeout, 5);
  EXPECT_TRUE(t.Before.empty());
}

struct BadValueCase {
  const char* name;
  std::string doc;
  std::string want;
};

class TestCaseBadValue : public ::testing::TestWithParam<BadValueCase> {};

TEST_P(TestCaseBadValue, IsRefused) {
  TestCase t;
  auto st = ReadJson(GetParam().doc, t);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().What(), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TestCaseBadValue,
    ::testing::Values(
        BadValueCase{"fractional_timeout", R"({"execution":{"timeout":2.5}})", "execution: timeout: expected an integer, got number 2.5"},
        BadValueCase{"fractional_job_slots", R"({"requiredResources":[{"name":"r","features":[{"name":"f","jobSlots":1.5}]}]})",
                     "requiredResources: [0]: features: [0]: jobSlots: expected an integer, got number 1.5"},
        BadValueCase{"text_for_boolean", R"({"requireDUT":"yes"})", "requireDUT: expected a boolean, got string \"yes\""},
        BadValueCase{"not_an_object", "[1]", "expected an object, got array [1]"}),
    [](const auto& info) { return info.param.name; });

TEST(GetCmdLine, PicksTheBlockOfTheHost) {
  TestCase t;
  ASSERT_TRUE(ReadJson(kTestJson, t));
  auto linux = t.GetCmdLine();
  ASSERT_TRUE(linux);
  EXPECT_EQ((*linux)->Cmd, "./run");
  EXPECT_EQ(*t.GetCmdLineFor("darwin"), &t.Execution.Mac);
  EXPECT_EQ(*t.GetCmdLineFor("windows"), &t.Execution.Win);
  testing::internal::CaptureStdout();
  auto other = t.GetCmdLineFor("plan9");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "no support for this OS: plan9\n");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().What(), "no support for this OS");
}

Suite FullSuite() {
  Suite s;
  s.Id = "demo";
  s.Title = "Demo <&>";
  s.Details = "d";
  s.Version = "1.0.0";
  s.AbsPath = "/t/demo_1.0.0";
  s.Resources = {Resource{"r", "1", {Pkg{"x86_64", "p.tgz", "https://example.invalid/p"}}}};
  s.RemoteLogs = {"/var/log/syslog"};
  s.UserData = nlohmann::json{{"k", {1, 2}}};
  s.UserDataRequired = true;
  s.UserDataSchema = std::string("{\"type\":\"object\"}\0\xff", 19);
  s.StateMachine = "Order:\n  - - \"*\"\n";
  s.IsYAMLTestOrchestrator = true;
  s.EnvironmentVariables = {{"A", "b"}};
  s.Secrets = {"$.x"};
  s.IsValidationSuite = true;
  auto tc = std::make_shared<TestCase>();
  tc->Id = "t1";
  tc->GroupId = "g1";
  tc->UniqueId = "g1_t1";
  tc->RequiresDUT = false;
  tc->DirPath = "/t/demo_1.0.0/suite/g1/t1";
  tc->Execution.Timeout = 5;
  tc->Execution.Linux = {"./run", {"a", "b"}};
  tc->RequiredResources = {{"r1", {{"f", "1", 2}}}};
  auto hook = std::make_shared<TestCase>();
  hook->Id = "h";
  tc->Before = {hook};
  auto g = std::make_shared<TestGroup>();
  g->Id = "g1";
  g->Optional = true;
  g->TestCases = {tc};
  g->AfterEach = {hook};
  s.Groups = {g};
  s.Before = {hook};
  return s;
}

TEST(SuiteJson, RoundTripKeepsEverything) {
  Suite s = FullSuite();
  auto copy = DeepCopy(s);
  ASSERT_TRUE(copy) << copy.error().What();
  EXPECT_EQ(ToJson(*copy), ToJson(s));
  EXPECT_EQ(copy->UserDataSchema, s.UserDataSchema);
  EXPECT_EQ(copy->StateMachine, s.StateMachine);
  EXPECT_TRUE(copy->IsYAMLTestOrchestrator);
  EXPECT_TRUE(copy->IsValidationSuite);
  ASSERT_EQ(copy->Groups.size(), 1u);
  ASSERT_EQ(copy->Groups[0]->TestCases.size(), 1u);
  EXPECT_FALSE(copy->Groups[0]->TestCases[0]->RequiresDUT);
  EXPECT_EQ(copy->Groups[0]->TestCases[0]->Before[0]->Id, "h");
  // Nothing is shared with the original.
  EXPECT_NE(copy->Groups[0].get(), s.Groups[0].get());
  copy->Groups[0]->TestCases[0]->ReportPath = "changed";
  EXPECT_EQ(s.Groups[0]->TestCases[0]->ReportPath, "");
}

TEST(SuiteJson, KeysInFieldOrderWithEmptyListsAsNull) {
  Suite s;
  auto j = ToJson(s);
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "details", "resources", "result", "log", "remoteLogs",
                                            "version", "abspath", "Groups", "Before", "After", "BeforeEach",
                                            "AfterEach", "userData", "userDataRequired", "UserDataSchema",
                                            "StateMachine", "IsYAMLTestOrchestrator", "environmentVariables",
                                            "secrets", "IsValidationSuite"}));
  EXPECT_TRUE(j["Groups"].is_null());
  EXPECT_TRUE(j["StateMachine"].is_null());
  EXPECT_EQ(ToJson(FullSuite())["StateMachine"], "T3JkZXI6CiAgLSAtICIqIgo=");
}

TEST(SuiteJson, RequiredResourceLeavesOutEmptyKeys) {
  TestCase t;
  t.RequiredResources = {RequiredResource{}, RequiredResource{"r", {GlobalResourceFeature{}, GlobalResourceFeature{"f", "", 2}}}};
  EXPECT_EQ(ToJson(t)["requiredResources"].dump(), R"([{},{"name":"r","features":[{},{"name":"f","jobSlots":2}]}])");
}

TEST(SuiteJson, BadBase64IsRefused) {
  Suite s;
  EXPECT_FALSE(ReadJson(R"({"StateMachine":"not*base64"})", s));
}

TEST(TestDataJson, CredentialsNullOrRecord) {
  TestData d;
  d.SourcePath = "/src";
  EXPECT_EQ(ToJson(d).dump(),
            R"({"sourcePath":"/src","testArtifactsPath":"","kezCredentials":null,"logFilePath":"","testExecutionPath":""})");
  d.KezCredentials = KezCredentials{"id", "secret", "token"};
  TestData back;
  ASSERT_TRUE(FromJson(nlohmann::json(ToJson(d)), back));
  ASSERT_TRUE(back.KezCredentials);
  EXPECT_EQ(back.KezCredentials->KezSessionToken, "token");
}

TEST(SuiteArr, SortsVersionsAsText) {
  SuiteArr arr;
  for (const char* v : {"2.0.0", "1.9.0", "1.10.0"}) {
    Suite s;
    s.Version = v;
    arr.Items.push_back(s);
  }
  EXPECT_TRUE(arr.Less(2, 1));
  EXPECT_FALSE(arr.Less(1, 1));
  Sort(arr);
  EXPECT_EQ(arr.Items[0].Version, "1.10.0");
  EXPECT_EQ(arr.Items[1].Version, "1.9.0");
  EXPECT_EQ(arr.Items[2].Version, "2.0.0");
  arr.Swap(0, 2);
  EXPECT_EQ(arr.Items[0].Version, "2.0.0");
  EXPECT_EQ(arr.Len(), 3u);
}

}  // namespace
}  // namespace vytrig::suite::types
