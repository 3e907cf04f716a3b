#include "vytrig/junitreporter/testlevel/test_level_reporter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/xmlwriter/xml_writer.h"
#include "vytrig/junitreporter/reporter.h"
#include "vytrig/suitereporter/suite_reporter.h"

namespace vytrig::junitreporter::testlevel {
namespace {

using types::JUnitErrorMessage;
using types::JUnitFailureMessage;
using types::JUnitSkippedMessage;
using types::TestResult;

TEST(BuildCaseTest, FirstOutcomeDecides) {
  struct Case {
    const char* name;
    TestResult in;
    std::string wantXml;
  };
  const Case cases[] = {
      {"failure with empty message", {"cat", "t1", JUnitFailureMessage{"Assert", ""}, {}, {}, false, {}},
       "<testcase classname=\"cat\" name=\"t1\">\n\t<failure type=\"Assert\">test case t1 failed</failure>\n</testcase>"},
      {"failure wins over skip", {"cat", "t1", JUnitFailureMessage{"", "m"}, {}, JUnitSkippedMessage{"s"}, false, 3},
       "<testcase classname=\"cat\" name=\"t1\" time=\"3\">\n\t<failure type=\"\">m</failure>\n</testcase>"},
      {"skip with empty message", {"cat", "t2", {}, {}, JUnitSkippedMessage{""}, false, {}},
       "<testcase classname=\"cat\" name=\"t2\">\n\t<skipped></skipped>\n</testcase>"},
      {"skip wins over error", {"cat", "t2", {}, JUnitErrorMessage{"E", "e"}, JUnitSkippedMessage{"why"}, false, {}},
       "<testcase classname=\"cat\" name=\"t2\">\n\t<skipped>why</skipped>\n</testcase>"},
      {"error type dropped", {"cat", "t3", {}, JUnitErrorMessage{"Timeout", "took long"}, {}, false, {}},
       "<testcase classname=\"cat\" name=\"t3\">\n\t<error>took long</error>\n</testcase>"},
      {"error with empty message", {"cat", "t3", {}, JUnitErrorMessage{"", ""}, {}, false, {}},
       "<testcase classname=\"cat\" name=\"t3\">\n\t<error>error while running test case t3</error>\n</testcase>"},
      {"plain pass with duration", {"cat", "t4", {}, {}, {}, false, 12},
       "<testcase classname=\"cat\" name=\"t4\" time=\"12\"></testcase>"},
      {"zero duration has no time", {"cat", "t4", {}, {}, {}, true, 0}, "<testcase classname=\"cat\" name=\"t4\"></testcase>"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::xmlwriter::Write(types::ToXml(BuildCase(c.in))), c.wantXml) << c.name;
}

class Counter : public types::MetricClient {
 public:
  void CollectMetric(const types::Metric& m) override {
    std::lock_guard g(mu);
    names.push_back(m.Name);
  }
  void AddDimension(const std::string&, const std::string&) override {}
  bool IsAPIAccessible() override { return true; }
  std::mutex mu;
  std::vector<std::string> names;
};

TEST(SendResultTest, ResultsFromManyThreadsAllArrive) {
  auto sink = std::make_shared<logger::MemorySink>();
  auto log = std::make_shared<logger::Logger>("t", sink, logger::Level::Info);
  auto sender = NewTestLevelReporter(log);
  types::Testrun orphan;
  EXPECT_FALSE(sender->SendResult(orphan, TestResult{}));  // no suite running

  ReportInput in;
  in.Suite.Id = "S";
  ReporterOptions o;
  o.Logger = log;
  auto metrics = std::make_shared<Counter>();
  auto reporter = NewReporter(in, metrics, o);
  suitereporter::Set(reporter);

  constexpr int kThreads = 8, kPerThread = 25;
  std::vector<types::Testrun> runs(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    runs[t].TestCase = {"case" + std::to_string(t), "S", t % 2 ? "odd" : "even", false};
    runs[t].TestArtifactsPath = "/nonexistent";
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        TestResult r{"cat", "r" + std::to_string(t) + "_" + std::to_string(i), {}, {}, {}, true, {}};
        if (i == 0) r.Error = JUnitErrorMessage{"", "Test case timeout after 5s"};
        EXPECT_TRUE(sender->SendResult(runs[t], r));
      }
    });
  }
  for (auto& th : threads) th.join();
  auto suite = reporter->FinalJunitSuiteResult();
  EXPECT_EQ(suite.Tests, kThreads * kPerThread);
  EXPECT_EQ(suite.Errors, kThreads);
  ASSERT_EQ(suite.Groups.size(), 2u);
  EXPECT_EQ(suite.Groups[0].Tests + suite.Groups[1].Tests, kThreads * kPerThread);
  for (const auto& run : runs) {
    EXPECT_TRUE(run.AddedJunitResult);
    EXPECT_EQ(run.Report->Result, types::ExecutionResult::Passed);  // the last case sent wins
  }
  int timeouts = 0;
  for (const auto& n : metrics->names) timeouts += n.ends_with("_timeout");
  EXPECT_EQ(timeouts, kThreads);
  EXPECT_EQ(reporter->GetJUnitGroupResult("missing").error().What(),
            "junit group result does not exist for groupId missing");
  EXPECT_EQ(reporter->GetJUnitGroupResult("odd")->Tests, kThreads / 2 * kPerThread);
  suitereporter::Set(nullptr);
}

}  // namespace
}  // namespace vytrig::junitreporter::testlevel
