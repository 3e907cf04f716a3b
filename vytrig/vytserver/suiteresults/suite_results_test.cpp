#include "vytrig/vytserver/suiteresults/suite_results.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "vytrig/junitreporter/reporter.h"
#include "vytrig/logger/logger.h"
#include "vytrig/suitereporter/suite_reporter.h"
#include "vytrig/testrun/testrun.h"
#include "vytrig/vytserver/config/server_config.h"

namespace vytrig::vytserver::suiteresults {
namespace {

class NoMetrics : public junitreporter::types::MetricClient {
 public:
  void CollectMetric(const junitreporter::types::Metric&) override {}
  void AddDimension(const std::string&, const std::string&) override {}
  bool IsAPIAccessible() override { return true; }
};

class SuiteResultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger::ResetForTesting();
    logger::SetDefaultLogger(std::make_shared<logger::MemorySink>());
    junitreporter::ReportInput input;
    input.ExecutionId = "e1";
    input.ExecTimestamp = "20240131T235959";
    input.Suite = {"Zlk", "Zelkos", "1.0.0", tmp.Path(), false};
    input.ReportPath = tmp.Path();
    reporter = junitreporter::NewReporter(input, std::make_shared<NoMetrics>());
    suitereporter::Set(reporter);
    auto network = *config::NewServerConfig(nullptr, nullptr, nullptr, nullptr, nullptr);
    auto tc = std::make_shared<suite::types::TestCase>();
    tc->Id = "c1";
    tc->GroupId = "g1";
    tc->SuiteId = "Zlk";
    tc->UniqueId = "g1_c1";
    run = testrun::NewTestrun("e1", "ts", "task", tc, std::make_shared<nlohmann::json>(), false, {}, *network,
                              vytContext::NewContext());
  }
  void TearDown() override {
    suitereporter::Set(nullptr);
    logger::ResetForTesting();
  }
  base::testing::TempDir tmp;
  std::shared_ptr<junitreporter::Reporter> reporter;
  testrun::TestrunPtr run;
};

TEST_F(SuiteResultsTest, SentResultReachesTheSuiteReporterAndTheRun) {
  SuiteResults results(junitreporter::testlevel::NewTestLevelReporter(logger::Default()));
  EXPECT_FALSE(results.ReportedCases("g1").has_value());

  runtypes::TestResult failed;
  failed.TestCaseName = "case one";
  failed.Failure = runtypes::JUnitFailureMessage{"assert", "expected 1"};
  ASSERT_TRUE(results.SendResult(*run, failed));

  auto cases = results.ReportedCases("g1");
  ASSERT_TRUE(cases.has_value());
  ASSERT_EQ(cases->size(), 1u);
  EXPECT_EQ((*cases)[0].Name, "case one");
  EXPECT_FALSE((*cases)[0].Skipped);
  // The verdict set by the reporter lands on the real run.
  EXPECT_TRUE(run->AddedJunitResult());
  ASSERT_TRUE(run->Report().has_value());
  EXPECT_EQ(run->Report()->Result, testrun::ExecutionResult::Failed);
}

TEST_F(SuiteResultsTest, NoSuiteReporterMeansNothingReported) {
  suitereporter::Set(nullptr);
  SuiteResults results(junitreporter::testlevel::NewTestLevelReporter(logger::Default()));
  EXPECT_FALSE(results.ReportedCases("g1").has_value());
  runtypes::TestResult passed;
  passed.TestCaseName = "x";
  passed.Passed = true;
  EXPECT_FALSE(results.SendResult(*run, passed));
}

}  // namespace
}  // namespace vytrig::vytserver::suiteresults
