// A fixture of finished runs folded into one suite report, compared byte
// for byte with the checked-in expected files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <pugixml.hpp>

#include "base/testing/temp_dir.h"
#include "vytrig/junitreporter/reporter.h"
#include "vytrig/junitreporter/testlevel/test_level_reporter.h"
#include "vytrig/suitereporter/suite_reporter.h"

namespace vytrig::junitreporter {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using types::ExecutionResult;

const fs::path kTestdata = fs::path(VYT_TEST_SOURCE_DIR) / "testdata";

using base::testing::ReadFile;

class FakeMetrics : public types::MetricClient {
 public:
  void CollectMetric(const types::Metric& m) override {
    std::lock_guard g(mu);
    metrics.push_back(m);
  }
  void AddDimension(const std::string& name, const std::string& value) override {
    std::lock_guard g(mu);
    dimensions.emplace_back(name, value);
  }
  bool IsAPIAccessible() override { return accessible; }
  std::vector<types::Metric> Named(const std::string& name) {
    std::lock_guard g(mu);
    std::vector<types::Metric> out;
    for (const auto& m : metrics)
      if (m.Name == name) out.push_back(m);
    return out;
  }
  std::mutex mu;
  std::vector<types::Metric> metrics;
  std::vector<std::pair<std::string, std::string>> dimensions;
  bool accessible = true;
};

class ReporterFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_.Path();
    logger::ResetForTesting();
    sink_ = std::make_shared<logger::MemorySink>();
    log_ = std::make_shared<logger::Logger>("test", sink_, logger::Level::Debug, logger::Format::Clean);
  }
  void TearDown() override { suitereporter::Set(nullptr); }

  std::string SuiteDir() const { return root_ + "/results/20260101T000000/FixtureSuite"; }

  types::Testrun Run(const std::string& group, const std::string& id, types::TimePoint start, bool optional = false) {
    types::Testrun r;
    r.TestCase = {id, "FixtureSuite", group, optional};
    r.ExecId = "exec-1";
    r.StartTime = start;
    r.TestArtifactsPath = SuiteDir() + "/" + group + "/" + id;
    r.TimeoutSeconds = 30;
    return r;
  }

  base::testing::TempDir tmp_;
  std::string root_;
  std::shared_ptr<logger::MemorySink> sink_;
  logger::LoggerPtr log_;
};

TEST_F(ReporterFixtureTest, FoldsFinishedRunsIntoTheExpectedReportAndSummary) {
  fs::create_directories(SuiteDir());
  fs::copy(kTestdata / "artifacts", SuiteDir(), fs::copy_options::recursive);
  for (const char* empty : {"G2/c3", "G2/c4", "G2/c5", "G2/c13", "G3/c10"}) fs::create_directories(SuiteDir() + "/" + empty);
  {
    // A result file far larger than any real one.
    std::ofstream huge(SuiteDir() + "/G3/c10/results.xml");
    huge << "<testsuites>";
  }
  fs::resize_file(SuiteDir() + "/G3/c10/results.xml", (64u << 20) + 1);

  const types::TimePoint t0 = types::TimePoint{} + std::chrono::seconds(1767225600);
  types::TimePoint now = t0;
  ReporterOptions opts;
  opts.Now = [&] { return now; };
  opts.Logger = log_;
  ReportInput in;
  in.ExecutionId = "exec-1";
  in.ExecTimestamp = "20260101T000000";
  in.Suite = {"FixtureSuite", "Fixture Product", "2.0.1", (kTestdata / "suite").string(), false};
  in.ReportPath = root_ + "/results/";
  in.DevicePool = types::DevicePool{"pool1", "sku1", {}, {{"dev1", "ssh", "Linux"}}};
  in.QualificationRun = true;
  auto metrics = std::make_shared<FakeMetrics>();
  auto reporter = NewReporter(in, metrics, opts);
  suitereporter::Set(reporter);
  auto sender = testlevel::NewTestLevelReporter(log_);
  now = t0 + 10s;

  // Sent results win over the run's result file.
  auto c1 = Run("G1", "c1", t0 + 2s);
  types::TestResult s1{"cat1", "s1", {}, {}, {}, true, 4};
  types::TestResult s2{"cat1", "s2", types::JUnitFailureMessage{"Assert", "line1\n[Error: bad thing] here\nline3"}, {}, {}, false, {}};
  ASSERT_TRUE(sender->SendResult(c1, s1));
  ASSERT_TRUE(sender->SendResult(c1, s2));
  EXPECT_TRUE(c1.AddedJunitResult);
  EXPECT_EQ(c1.Report->Result, ExecutionResult::Failed);
  ASSERT_TRUE(reporter->AddTestResult(c1));

  struct Fold {
    types::Testrun run;
    std::optional<ExecutionResult> executorVerdict;
    bool wantOk;
    ExecutionResult wantVerdict;
    std::string wantError = "";
  };
  auto c5 = Run("G2", "c5", now - 300ms);
  c5.FailedToRunError = base::Error("fork/exec /bin/missing: no such file or directory");
  std::vector<Fold> folds = {
      {Run("G1", "c2", t0 + 1s), ExecutionResult::Passed, true, ExecutionResult::ExecutionError},
      {Run("G1", "c8", t0 + 2s), ExecutionResult::Passed, true, ExecutionResult::Passed},
      {Run("G1", "c12", t0 + 2s), ExecutionResult::Failed, true, ExecutionResult::Passed},
      {Run("G2", "c3", t0 + 3s), ExecutionResult::TimedOut, true, ExecutionResult::TimedOut},
      {Run("G2", "c4", t0 + 3s), ExecutionResult::Skipped, true, ExecutionResult::Skipped},
      {c5, ExecutionResult::ExecutionError, true, ExecutionResult::ExecutionError},
      {Run("G3", "c6", t0 + 4s, true), ExecutionResult::Passed, false, ExecutionResult::ExecutionError,
       "not able to unmarshal test result file"},
      {Run("G3", "c9", t0 + 4s, true), ExecutionResult::Passed, false, ExecutionResult::ExecutionError,
       "not able to unmarshal test result file"},
      {Run("G3", "c10", t0 + 4s, true), ExecutionResult::Passed, false, ExecutionResult::ExecutionError},
      {Run("G4", "c11", t0 + 4s), ExecutionResult::Passed, false, ExecutionResult::Passed},
      {Run("G2", "c13", t0 + 5s), ExecutionResult::Passed, true, ExecutionResult::Passed},
  };
  for (auto& f : folds) {
    if (f.executorVerdict) f.run.Report = types::ExecutionReport{*f.executorVerdict};
    auto s = reporter->AddTestResult(f.run);
    EXPECT_EQ(s.has_value(), f.wantOk) << f.run.TestCase.Id << (s ? "" : ": " + s.error().What());
    EXPECT_EQ(f.run.Report->Result, f.wantVerdict) << f.run.TestCase.Id;
    if (!f.wantError.empty() && !s) {
      EXPECT_EQ(s.error().What(), f.wantError) << f.run.TestCase.Id;
    }
  }

  ASSERT_TRUE(reporter->CreateJunitSuiteResultXml());
  const std::string reportFile = root_ + "/results/20260101T000000/FixtureSuite_Report.xml";
  const std::string report = ReadFile(reportFile);
  EXPECT_EQ(report, ReadFile(kTestdata / "expected_FixtureSuite_Report.xml"));

  // A standard JUnit reader sees the same totals.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(reportFile.c_str()));
  auto suites = doc.child("testsuites");
  EXPECT_EQ(suites.attribute("tests").as_int(), 10);
  EXPECT_EQ(suites.attribute("failures").as_int(), 2);
  EXPECT_EQ(suites.attribute("errors").as_int(), 7);
  EXPECT_EQ(suites.attribute("skipped").as_int(), 1);
  int groups = 0, cases = 0;
  for (auto g : suites.children("testsuite")) {
    ++groups;
    int inGroup = 0;
    for (auto c : g.children("testcase")) ++inGroup, (void)c;
    EXPECT_EQ(g.attribute("tests").as_int(), inGroup) << g.attribute("name").value();
    cases += inGroup;
  }
  EXPECT_EQ(groups, 3);
  EXPECT_EQ(cases, 12);

  std::string summary = reporter->ReportSummary();
  for (size_t at; (at = summary.find(root_)) != std::string::npos;) summary.replace(at, root_.size(), "<root>");
  EXPECT_EQ(summary, ReadFile(kTestdata / "expected_summary.txt"));

  const std::string logs = sink_->Text();
  EXPECT_NE(logs.find("the test case result for s1 already exists. Ignoring the duplicate result received..."),
            std::string::npos);
  EXPECT_NE(logs.find("not able to read test result file"), std::string::npos);
  EXPECT_NE(logs.find("failed to add test result to junit report"), std::string::npos);

  // The product record came from the first product-version file.
  auto product = reporter->GetProduct();
  EXPECT_EQ(product.Name, "Fixture Product");
  EXPECT_EQ(product.Version, "1.2.3");
  EXPECT_EQ(metrics->Named("product_status").size(), 1u);
  EXPECT_EQ(metrics->dimensions, (std::vector<std::pair<std::string, std::string>>{
                                     {"productVersion", "1.2.3"}, {"productName", "Fixture Product"}}));
  // One status metric per case sent or read from a file (2 sent, 4 + 1 + 1 in files, 1 start failure).
  EXPECT_EQ(metrics->Named("testcase_status").size(), 9u);
  EXPECT_TRUE(metrics->Named("testcase_c3_timeout").empty());

  ASSERT_TRUE(reporter->DeleteIntermediateReports());
  EXPECT_FALSE(fs::exists(SuiteDir()));
  EXPECT_TRUE(fs::exists(reportFile));
  EXPECT_TRUE(reporter->DeleteIntermediateReports()) << "a missing folder is no error";
}

}  // namespace
}  // namespace vytrig::junitreporter
