#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/testing/temp_dir.h"
#include "vytrig/junitreporter/reporter.h"

namespace vytrig::junitreporter {
namespace {

namespace fs = std::filesystem;

class AggregationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_.Path();
    sink_ = std::make_shared<logger::MemorySink>();
    opts_.Logger = std::make_shared<logger::Logger>("t", sink_, logger::Level::Debug, logger::Format::Clean);
    in_.ExecutionId = "e";
    in_.ExecTimestamp = "TS";
    in_.ReportPath = root_;
    in_.Suite.Id = "S";
  }
  base::testing::TempDir tmp_;
  std::string root_;
  std::shared_ptr<logger::MemorySink> sink_;
  ReporterOptions opts_;
  ReportInput in_;
};

TEST_F(AggregationTest, EmptySuiteIsOneLine) {
  auto r = NewReporter(in_, nullptr, opts_);
  ASSERT_TRUE(r->CreateJunitSuiteResultXml());
  EXPECT_EQ(base::testing::ReadFile(root_ + "/TS/S_Report.xml"),
            "<testsuites name=\"S results\" time=\"0\" tests=\"0\" failures=\"0\" skipped=\"0\" errors=\"0\" "
            "disabled=\"0\"></testsuites>");
  EXPECT_NE(sink_->Text().find("All tests finished. executionId=e"), std::string::npos) << sink_->Text();
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(root_ + "/TS/S_Report.xml").permissions() & fs::perms::all),
            static_cast<mode_t>(0644 & ~mask));
}

TEST_F(AggregationTest, ReportFolderThatCannotBeMade) {
  std::ofstream(root_ + "/TS") << "a file where the folder should be";
  auto r = NewReporter(in_, nullptr, opts_);
  EXPECT_FALSE(r->CreateJunitSuiteResultXml());
  EXPECT_NE(sink_->Text().find("not able to create result directory"), std::string::npos);
}

TEST_F(AggregationTest, RunWithoutAnyVerdictCountsAsExecutionError) {
  fs::create_directories(root_ + "/TS/S/G/c");
  types::Testrun run;
  run.TestCase = {"c", "S", "G", false};
  run.TestArtifactsPath = root_ + "/TS/S/G/c";
  auto r = NewReporter(in_, nullptr, opts_);
  ASSERT_TRUE(r->AddTestResult(run));
  auto g = r->GetJUnitGroupResult("G");
  ASSERT_TRUE(g);
  ASSERT_EQ(g->TestCases.size(), 1u);
  EXPECT_EQ(g->TestCases[0].Error, "execution error");
  EXPECT_FALSE(run.Report);  // the verdict is left alone
}

TEST_F(AggregationTest, SentCaseCreatesGroupAtTheRunsStart) {
  auto start = types::TimePoint{} + std::chrono::seconds(100);
  auto now = start + std::chrono::seconds(50);
  opts_.Now = [&] { return now; };
  auto r = NewReporter(in_, nullptr, opts_);
  types::Testrun run;
  run.TestCase = {"c", "S", "New", true};
  run.StartTime = start + std::chrono::milliseconds(59500);
  run.TestArtifactsPath = root_ + "/none";
  now = start + std::chrono::seconds(62);
  types::JUnitTestCaseResult c;
  c.Name = "x";
  ASSERT_TRUE(r->AddJUnitTestResult(c, run));
  auto g = r->GetJUnitGroupResult("New");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->InitTime, run.StartTime);
  EXPECT_TRUE(g->Optional);
  EXPECT_EQ(g->Time, 3);  // 2.5 s rounded up
  EXPECT_EQ(g->TestCases[0].TestId, "c");
  EXPECT_EQ(r->FinalJunitSuiteResult().Time, 12);
}

}  // namespace
}  // namespace vytrig::junitreporter
