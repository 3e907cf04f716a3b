// Report, ValidateTestGroupResult and AddProductFeatures against a scripted
// reporter.
#include "vytrig/state/report_states.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vytrig/state/builders.h"
#include "vytrig/state/run_values.h"
#include "vytrig/transitions/workflow/test_states.h"

namespace vytrig::state {
namespace {

using ::testing::_;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Return;

class MockReporter : public junitreporter::Reporter {
 public:
  MOCK_METHOD(base::Status, AddJUnitTestResult,
              (junitreporter::types::JUnitTestCaseResult, junitreporter::types::Testrun&), (override));
  MOCK_METHOD(void, AddProductFeature, (const std::string&, const std::string&, bool, bool, bool), (override));
  MOCK_METHOD(base::Status, AddTestResult, (junitreporter::types::Testrun&), (override));
  MOCK_METHOD(base::Status, CreateTullReport, (const junitreporter::types::Config&), (override));
  MOCK_METHOD(base::Status, CreateJunitSuiteResultXml, (), (override));
  MOCK_METHOD(base::Status, DeleteIntermediateReports, (), (override));
  MOCK_METHOD(junitreporter::types::JUnitTestSuiteResult, FinalJunitSuiteResult, (), (override));
  MOCK_METHOD(base::Result<junitreporter::types::JUnitTestGroupResult>, GetJUnitGroupResult, (const std::string&),
              (override));
  MOCK_METHOD(junitreporter::Product, GetProduct, (), (override));
  MOCK_METHOD(std::optional<junitreporter::ProductFeatures>, GetProductFeatures, (), (override));
  MOCK_METHOD(std::string, ReportSummary, (), (override));
};

base::Status Ok() { return {}; }
base::Status Broken(const char* why) { return base::Fail(why); }

class ReportStatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto suite = std::make_shared<suite::types::Suite>();
    suite->Id = "S";
    for (const auto& [groupId, cases] :
         std::vector<std::pair<std::string, std::vector<std::string>>>{{"G1", {"t1", "t2"}}, {"G2", {}}, {"G3", {}}}) {
      auto g = std::make_shared<suite::types::TestGroup>();
      g->Id = groupId;
      for (const auto& c : cases) {
        auto tc = std::make_shared<suite::types::TestCase>();
        tc->Id = c;
        g->TestCases.push_back(tc);
      }
      suite->Groups.push_back(g);
    }
    auto pool = std::make_shared<device::types::DevicePool>();
    device::types::Device d;
    d.Conn.Protocol = "uart";
    pool->Devices.push_back(d);
    values.ExecutionId = "exec-1";
    values.Suite = suite;
    values.Pool = pool;
    values.Config = std::make_shared<config::Config>();
    values.Reporter = reporter;
    values.ValidationNotifier = validationnotifier::NewValidationNotifier();
    values.QualificationFlag = true;
  }

  workflow::ExecutionResult Run(const std::string& state) {
    SeedContext(*ctx, values);
    for (const auto& [k, v] : vars) ctx->Set(k, workflow::Value(v));
    auto m = workflow::NewWorkflowManager(workflow::NewStateFactory(SuiteStateBuilders()));
    auto registered = m->RegisterStateMachineFromJson(
        "W", R"({"StartAt":"X","States":{"X":)" + state + R"(,"Succeed":{"Type":"Succeed"}}})");
    EXPECT_TRUE(registered.has_value()) << registered.error().What();
    m->Subscribe(logs, "W", workflow::kLogEvent, true);
    auto results = m->StartWorkflow("W", ctx);
    return results.empty() ? workflow::ExecutionResult{} : results.front();
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& l : logs->Logs()) out.push_back(l.Level + " " + l.Message);
    return out;
  }

  std::shared_ptr<::testing::StrictMock<MockReporter>> reporter =
      std::make_shared<::testing::StrictMock<MockReporter>>();
  RunValues values;
  std::map<std::string, bool> vars;
  std::shared_ptr<workflow::DefaultContext> ctx = workflow::NewDefaultContext();
  std::shared_ptr<workflow::testing::RecordingSubscriber> logs =
      std::make_shared<workflow::testing::RecordingSubscriber>();
};

constexpr const char* kReport = R"({"Type":"Report","Next":"Succeed"})";

TEST_F(ReportStatesTest, ReportWritesEveryReportOfAQualificationRun) {
  values.Config->ReportPath = "/reports";
  values.Config->Version = std::make_shared<config::BuildVersion>(config::BuildVersion{"1", "2", "3"});
  EXPECT_CALL(*reporter, CreateJunitSuiteResultXml()).WillOnce(Return(Ok()));
  EXPECT_CALL(*reporter, DeleteIntermediateReports()).WillOnce(Return(Broken("busy")));
  EXPECT_CALL(*reporter, CreateTullReport(_)).WillOnce([](const junitreporter::types::Config& c) {
    EXPECT_EQ(c.ReportPath, "/reports");
    EXPECT_EQ(c.BuildVersion.Minor, "2");
    return Ok();
  });
  EXPECT_CALL(*reporter, ReportSummary()).WillOnce(Return("summary text"));
  auto r = Run(kReport);
  EXPECT_EQ(r.Error, "");
  EXPECT_THAT(Messages(), ElementsAre("ERROR unable to delete intermediate reports", "INFO \nsummary text"));
}

TEST_F(ReportStatesTest, ChosenGroupsMeanNoQualificationReport) {
  values.SpecificTestGroups = {"G1"};
  EXPECT_CALL(*reporter, CreateJunitSuiteResultXml()).WillOnce(Return(Ok()));
  EXPECT_CALL(*reporter, DeleteIntermediateReports()).WillOnce(Return(Ok()));
  EXPECT_CALL(*reporter, ReportSummary()).WillOnce(Return("s"));
  EXPECT_EQ(Run(kReport).Error, "");
}

TEST_F(ReportStatesTest, ReportFailuresEndTheStateWithoutASummary) {
  EXPECT_CALL(*reporter, CreateJunitSuiteResultXml()).WillOnce(Return(Broken("disk full")));
  auto r = Run(kReport);
  EXPECT_EQ(r.Error, kReportError);
  EXPECT_THAT(Messages(), ElementsAre("ERROR unable to Create Result Xml"));
  ASSERT_EQ(logs->Logs()[0].Fields.size(), 3u);
  EXPECT_EQ(logs->Logs()[0].Fields[2].Value, "disk full");

  ::testing::Mock::VerifyAndClearExpectations(reporter.get());
  EXPECT_CALL(*reporter, CreateJunitSuiteResultXml()).WillOnce(Return(Ok()));
  EXPECT_CALL(*reporter, DeleteIntermediateReports()).WillOnce(Return(Ok()));
  EXPECT_CALL(*reporter, CreateTullReport(_)).WillOnce(Return(Broken("no key")));
  EXPECT_EQ(Run(kReport).Error, kReportError);
  EXPECT_EQ(Messages().back(), "ERROR unable to Generate Kez Qorin Vytrig report");
}

TEST_F(ReportStatesTest, ValidationResultThatWasNeverAddedIsAnError) {
  auto r = Run(R"({"Type":"ValidateTestGroupResult","Next":"Succeed"})");
  EXPECT_EQ(r.Error, kReportError) << "nothing was ever added";
  EXPECT_THAT(Messages(), ElementsAre("ERROR Unable to display validation errors"));
  EXPECT_EQ(ctx->Get(keys::kHasExecutionErrors).Bool(), true);
}

struct FeatureCase {
  const char* name;
  std::map<std::string, bool> vars;
  std::string features;  // the "Features" list
  bool independent;
  // name, supported, required, tested, in reporting order
  std::vector<std::tuple<std::string, bool, bool, bool>> reported;
};

TEST_F(ReportStatesTest, ProductFeaturesFollowTheVerdicts) {
  const FeatureCase cases[] = {
      {"optional follows a failed required one",
       {{"G1_passed", false}, {"G2_passed", true}},
       R"([{"Feature":"req","Groups":["G1"],"IsRequired":true},{"Feature":"opt","Groups":["G2"]}])",
       false,
       {{"req", false, true, true}, {"opt", false, false, true}}},
      {"independent optional feature",
       {{"G1_passed", false}, {"G2_passed", true}},
       R"([{"Feature":"req","Groups":["G1"],"IsRequired":true},{"Feature":"opt","Groups":["G2"]}])",
       true,
       {{"req", false, true, true}, {"opt", true, false, true}}},
      {"group that never ran", {}, R"([{"Feature":"f","Groups":["G1"]}])", false, {{"f", false, false, false}}},
      {"one of groups",
       {{"G1_passed", false}, {"G2_passed", true}},
       R"([{"Feature":"f","OneOfGroups":["G1","G2"]}])",
       false,
       {{"f", true, false, true}}},
      {"one of groups, none passed",
       {{"G1_passed", false}},
       R"([{"Feature":"f","OneOfGroups":["G1","G2"]}])",
       false,
       {{"f", false, false, true}}},
      {"other execution method",
       {{"G1_passed", true}},
       R"([{"Feature":"ssh only","Groups":["G1"],"ExecutionMethods":["ssh"],"IsRequired":true},
           {"Feature":"f","Groups":["G2"]}])",
       false,
       {{"f", false, false, false}}},
      {"test-case level",
       {{"G1_t1_passed", true}, {"G1_t2_passed", true}},
       R"([{"Feature":"tc","Groups":["G1"],"TestCases":["t1","t2"],"featurevalue":"v2"}])",
       false,
       {{"tc", true, false, true}}},
  };
  for (const auto& c : cases) {
    ::testing::Mock::VerifyAndClearExpectations(reporter.get());
    ctx = workflow::NewDefaultContext();
    vars = c.vars;
    std::vector<std::tuple<std::string, bool, bool, bool>> got;
    EXPECT_CALL(*reporter, AddProductFeature(_, _, _, _, _))
        .WillRepeatedly(
            [&](const std::string& n, const std::string&, bool s, bool r, bool t) { got.emplace_back(n, s, r, t); });
    auto r = Run(std::string(R"({"Type":"AddProductFeatures","Next":"Succeed","IndependentFeatures":)") +
                 (c.independent ? "true" : "false") + R"(,"Features":)" + c.features + "}");
    EXPECT_EQ(r.Error, "") << c.name;
    EXPECT_EQ(got, c.reported) << c.name;
  }
}

TEST_F(ReportStatesTest, ProductFeatureErrorsReportNothing) {
  struct Case {
    const char* name;
    std::string features;
    std::string message;
    const char* variable;
  };
  const Case cases[] = {
      {"two groups at test-case level", R"([{"Feature":"f","Groups":["G1","G2"],"TestCases":["t1"]}])",
       "Multiple group ids found: [G1 G2]. Please use one group at a time when configuring test case level product "
       "features.",
       keys::kHasValidationErrors},
      {"unknown group at test-case level", R"([{"Feature":"f","Groups":["Z"],"TestCases":["t1"]}])",
       "The group \"Z\" is not valid. Please verify that the group Id is valid.", keys::kHasValidationErrors},
      {"unknown test case", R"([{"Feature":"f","Groups":["G1"],"TestCases":["t9"]}])",
       "Unable to check if f feature is supported: The test case is \"t9\" is not valid. Please verify the test case "
       "id is valid.",
       keys::kHasExecutionErrors},
      {"unknown group", R"([{"Feature":"ok","Groups":["G1"]},{"Feature":"f","OneOfGroups":["Z"]}])",
       "Unable to check if f feature is supported: The group \"Z\" is not valid. Verify that the group Id is valid.",
       keys::kHasExecutionErrors},
  };
  for (const auto& c : cases) {
    ctx = workflow::NewDefaultContext();
    auto r = Run(R"({"Type":"AddProductFeatures","Next":"Succeed","Features":)" + c.features + "}");
    EXPECT_EQ(r.Error, kAddProductFeaturesError) << c.name;
    EXPECT_EQ(Messages().back(), "ERROR " + c.message) << c.name;
    EXPECT_EQ(ctx->Get(c.variable).Bool(), true) << c.name;
  }

  auto empty = std::make_shared<device::types::DevicePool>();
  values.Pool = empty;
  ctx = workflow::NewDefaultContext();
  auto r = Run(R"({"Type":"AddProductFeatures","Next":"Succeed","Features":[{"Feature":"f","ExecutionMethods":[]}]})");
  EXPECT_EQ(r.Error, kAddProductFeaturesError);
  EXPECT_EQ(Messages().back(), "ERROR No devices are configured in your device pool");
}

}  // namespace
}  // namespace vytrig::state
