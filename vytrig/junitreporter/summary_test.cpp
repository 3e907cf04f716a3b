#include <gtest/gtest.h>

#include "vytrig/junitreporter/reporter.h"
#include "vytrig/junitreporter/tab_writer.h"

namespace vytrig::junitreporter {
namespace {

using types::JUnitTestCaseResult;

class Probe : public types::MetricClient {
 public:
  explicit Probe(bool accessible) : accessible_(accessible) {}
  void CollectMetric(const types::Metric&) override {}
  void AddDimension(const std::string&, const std::string&) override {}
  bool IsAPIAccessible() override { return accessible_; }

 private:
  bool accessible_;
};

JUnitTestCaseResult Tc(const std::string& name, const std::string& error = "", const char* failure = nullptr,
                         const char* skipped = nullptr) {
  JUnitTestCaseResult c;
  c.Name = name;
  c.Error = error;
  if (failure) c.FailureMessage = types::JUnitFailureMessage{"", failure};
  if (skipped) c.Skipped = types::JUnitSkippedMessage{skipped};
  return c;
}

// A reporter whose suite time is `seconds`, holding the given cases per group.
std::shared_ptr<Reporter> Build(const std::string& suiteId, int64_t seconds,
                                const std::vector<std::pair<std::string, std::vector<JUnitTestCaseResult>>>& groups,
                                std::shared_ptr<types::MetricClient> metrics = nullptr, std::string protocol = "ssh",
                                bool qualification = false) {
  auto start = types::TimePoint{} + std::chrono::seconds(1'000'000);
  auto now = std::make_shared<types::TimePoint>(start);
  ReporterOptions o;
  o.Now = [now] { return *now; };
  o.Logger = std::make_shared<logger::Logger>("t", std::make_shared<logger::MemorySink>(), logger::Level::Info);
  ReportInput in;
  in.ExecTimestamp = "TS";
  in.ReportPath = "/r";
  in.Suite.Id = suiteId;
  in.QualificationRun = qualification;
  in.DevicePool = types::DevicePool{"p", "", {}, {{"d", protocol, ""}}};
  auto r = NewReporter(in, std::move(metrics), o);
  *now = start + std::chrono::seconds(seconds);
  for (const auto& [group, cases] : groups) {
    types::Testrun run;
    run.TestCase = {"id", suiteId, group, group.starts_with("opt")};
    run.StartTime = *now;
    run.TestArtifactsPath = "/nonexistent";
    for (const auto& c : cases) EXPECT_TRUE(r->AddJUnitTestResult(c, run));
  }
  return r;
}

TEST(SummaryTest, ExecutionTimeForms) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0s"}, {59, "59s"}, {61, "1m1s"}, {3600, "1h0m0s"}, {3725, "1h2m5s"}};
  for (const auto& [secs, want] : cases) {
    auto text = Build("S", secs, {{"G", {Tc("a")}}})->ReportSummary();
    EXPECT_NE(text.find(std::string("Execution Time: \t") + want + "\n"), std::string::npos) << secs << "\n" << text;
  }
}

TEST(SummaryTest, GroupVerdicts) {
  struct Case {
    const char* name;
    std::vector<JUnitTestCaseResult> cases;
    const char* want;
  };
  const Case cases[] = {
      {"all skipped", {Tc("a", "", nullptr, ""), Tc("b", "", nullptr, ""), Tc("c", "", nullptr, "")}, "SKIPPED"},
      {"one skip among passes", {Tc("a"), Tc("b"), Tc("c", "", nullptr, "")}, "PASSED"},
      {"one error", {Tc("a", "boom")}, "FAILED"},
      {"one failure", {Tc("a", "", "bad")}, "FAILED"},
      {"all pass", {Tc("a")}, "PASSED"},
  };
  for (const auto& c : cases) {
    auto text = Build("S", 1, {{"G", c.cases}})->ReportSummary();
    EXPECT_NE(text.find(std::string("    G: \t\t") + c.want + "\n"), std::string::npos) << c.name << "\n" << text;
  }
}

TEST(SummaryTest, ShortestFormWhenEverythingPasses) {
  const std::string want =
      "\n========== Test Summary ==========\n"
      "Execution Time: \t5s\n"
      "Tests Completed: \t2\n"
      "Tests Passed: \t\t2\n"
      "Tests Failed: \t\t0\n"
      "Tests Skipped: \t\t0\n"
      "----------------------------------\n"
      "Test Groups:\n"
      "    Group-One: \t\tPASSED\n"
      "    G2: \t\tPASSED\n"
      "----------------------------------\n"
      "Path to Test Execution Logs: /r/TS/logs\n"
      "Path to Aggregated JUnit Report: /r/TS/S_Report.xml\n"
      "==================================\n";
  EXPECT_EQ(Build("S", 5, {{"Group-One", {Tc("a")}}, {"G2", {Tc("b")}}})->ReportSummary(), want);
}

TEST(SummaryTest, SectionsAndReasons) {
  auto text = Build("S", 1,
                    {{"G", {Tc("multi", "", "first line\n[Error: the cause] tail\nthird"), Tc("plain", "", "two\nlines"),
                            Tc("skip", "", nullptr, "not here")}},
                     {"optG", {Tc("o")}}},
                    nullptr, "ssh", true)
                  ->ReportSummary();
  EXPECT_NE(text.find("            Reason: [Error: the cause] tail\n        Test Name: plain"), std::string::npos) << text;
  EXPECT_NE(text.find("            Reason: two\nlines\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Optional Test Groups:\n    optG: \tPASSED\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Skipped Tests:\n    Group Name: G\n        Test Name: skip\n            Reason: not here\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Path to Kez Qorin Vytrig Report: /r/TS/kezqorinvytrig_report.xml\n"), std::string::npos);

  auto docker = Build("S", 1, {{"G", {Tc("s1", "", nullptr, ""), Tc("s2", "", nullptr, "")}}}, nullptr, "docker")
                    ->ReportSummary();
  EXPECT_NE(docker.find("Tests Skipped: \t\t2\n"), std::string::npos) << docker;
  EXPECT_EQ(docker.find("Skipped Tests:"), std::string::npos) << docker;
  EXPECT_EQ(docker.find("Optional Test Groups:"), std::string::npos) << docker;
  EXPECT_EQ(docker.find("Path to Kez Qorin Vytrig Report"), std::string::npos) << docker;
}

TEST(SummaryTest, PolicyWarningBySuiteKind) {
  struct Case {
    const char* suiteId;
    bool accessible;
    const char* want;  // nullptr: no warning
  };
  const Case cases[] = {
      {"Zlk", false, "Please note we will soon mandate all versions of Vyt to use latest template."},
      {"QavnSuite", false, "https://docs.vytrig.invalid/qavn/account-setup. Please go to above page"},
      {"Qavn2", false, nullptr},
      {"Zlk", true, nullptr},
      {"Other", false, nullptr},
  };
  for (const auto& c : cases) {
    auto text = Build(c.suiteId, 1, {}, std::make_shared<Probe>(c.accessible))->ReportSummary();
    if (c.want) {
      EXPECT_NE(text.find("------------ WARNING! ------------\nYour Grel policy template is not the latest."),
                std::string::npos)
          << c.suiteId;
      EXPECT_NE(text.find(c.want), std::string::npos) << c.suiteId << "\n" << text;
    } else {
      EXPECT_EQ(text.find("WARNING!"), std::string::npos) << c.suiteId;
    }
  }
}

TEST(TabWriterTest, AlignsRunsOfTabbedLines) {
  struct Case {
    const char* name;
    std::string in, want;
  };
  const Case cases[] = {
      {"no tabs", "a\nb\n", "a\nb\n"},
      {"one run", "ab\tx\nabcdefgh\ty\n", "ab\t\tx\nabcdefgh\ty\n"},
      {"runs split by a plain line", "abcdefghijklm\tx\nplain\nab\ty\n", "abcdefghijklm\t\tx\nplain\nab\ty\n"},
      {"only first tab aligned", "a\tb\tc", "a\tb\tc"},
      {"multibyte counts as one column", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\t1\nabcd\t2", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\t1\nabcd\t2"},
      {"width exactly at the stop", "abcd\t1", "abcd\t1"},
      {"width past the stop", "abcde\t1", "abcde\t\t1"},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::AlignTabs(c.in), c.want) << c.name;
}

}  // namespace
}  // namespace vytrig::junitreporter
