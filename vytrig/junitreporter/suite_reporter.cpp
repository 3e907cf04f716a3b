#include "vytrig/junitreporter/suite_reporter.h"

#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

#include "base/timefmt/timefmt.h"
#include "base/xmlwriter/xml_writer.h"
#include "vytrig/junitreporter/file_helpers.h"

namespace vytrig::junitreporter {

std::shared_ptr<Reporter> NewReporter(ReportInput input, std::shared_ptr<types::MetricClient> metricClient,
                                      ReporterOptions options) {
  return std::make_shared<detail::FinalSuiteResult>(std::move(input), std::move(metricClient), std::move(options));
}

namespace detail {

using logger::F;

namespace {

// The plain process log: "YYYY/MM/DD hh:mm:ss message" on standard error.
void StandardErrorLog(const std::string& line) {
  std::string stamp = base::timefmt::FormatLocal(std::chrono::system_clock::now(), "%Y/%m/%d %H:%M:%S");
  std::fprintf(stderr, "%s %s\n", stamp.c_str(), line.c_str());
}

ReporterOptions WithDefaults(ReporterOptions o) {
  if (!o.Now) o.Now = [] { return types::Clock::now(); };
  if (!o.StandardLog) o.StandardLog = StandardErrorLog;
  return o;
}

}  // namespace
using types::ExecutionResult;
using types::JUnitTestCaseResult;

FinalSuiteResult::FinalSuiteResult(ReportInput input, std::shared_ptr<types::MetricClient> metricClient,
                                   ReporterOptions options)
    : data_(std::move(input)),
      path_(JoinPath({data_.ReportPath, data_.ExecTimestamp, data_.Suite.Id + "_Report.xml"})),
      metricClient_(std::move(metricClient)),
      options_(WithDefaults(std::move(options))) {
  finalJunitSuiteResult_.Name = data_.Suite.Id + " results";
  finalJunitSuiteResult_.InitTime = options_.Now();
  product_.Name = data_.Suite.Title;
}

logger::LoggerPtr FinalSuiteResult::Log() const { return options_.Logger ? options_.Logger : logger::Default(); }

void FinalSuiteResult::Collect(types::Metric metric) {
  if (metricClient_) metricClient_->CollectMetric(metric);
}

int64_t FinalSuiteResult::Time() {
  std::lock_guard g(lock_);
  return finalJunitSuiteResult_.Time;
}

base::Status FinalSuiteResult::AddTestResult(types::Testrun& run) {
  if (run.FailedToRunError) {
    JUnitTestCaseResult c;
    c.ClassName = run.TestCase.SuiteId + " " + run.TestCase.GroupId;
    c.Name = run.TestCase.Id;
    c.Error = run.FailedToRunError->What();
    c.Time = CeilSeconds(run.StartTime, options_.Now());
    return AddJUnitTestResult(std::move(c), run);
  }
  std::lock_guard g(lock_);
  return AddFromArtifactsLocked(run);
}

base::Status FinalSuiteResult::AddFromArtifactsLocked(types::Testrun& run) {
  if (run.AddedJunitResult) return {};
  auto log = Log();
  auto names = ListSorted(run.TestArtifactsPath);
  if (!names) {
    log->Error(names.error().What());
    log->Error("failed to add test result to junit report",
               {F("executionId", data_.ExecutionId), F("testReportFileName", ""), F("error", names.error())});
    return base::Fail(names.error());
  }
  std::string resultFile;
  for (const auto& n : *names) {
    if (n.find(".xml") != std::string::npos) {
      resultFile = run.TestArtifactsPath + "/" + n;
      break;
    }
  }
  if (product_.Version.empty()) ReadProductVersionLocked(run);

  Cases cases;
  int64_t disabled = 0;
  std::string groupError;
  if (!resultFile.empty()) {
    log->Debug("junit report file exists", {F("executionId", data_.ExecutionId), F("testReportFileName", resultFile)});
    auto fields = [&](const base::Error& e) {
      return logger::Fields{F("executionId", data_.ExecutionId), F("testReportFileName", resultFile), F("error", e)};
    };
    auto bytes = ReadFileCapped(resultFile);
    if (!bytes) {
      log->Error("not able to read test result file", fields(bytes.error()));
      FallbackLocked(run);
      return base::Fail(bytes.error());
    }
    auto parsed = types::ParseJUnitSuiteResult(*bytes);
    if (!parsed) {
      log->Error(parsed.error().What());
      base::Error e("not able to unmarshal test result file");
      log->Error(e.What(), fields(parsed.error()));
      FallbackLocked(run);
      return base::Fail(e);
    }
    if (parsed->Groups.empty()) {
      base::Error e("junit test report not generated properly, junit test group does not exist");
      log->Error(e.What(), {F("executionId", data_.ExecutionId), F("groupId", run.TestCase.GroupId),
                            F("testReportFileName", resultFile)});
      FallbackLocked(run);
      return base::Fail(e);
    }
    auto& group = parsed->Groups.front();
    cases = std::move(group.TestCases);
    disabled = group.Disabled;
    groupError = group.Error;
    TestCaseMetricsLocked(cases, run);
    ExecutionResult verdict = ExecutionResult::Passed;
    if (group.Errors > 0 || !group.Error.empty())
      verdict = ExecutionResult::ExecutionError;
    else if (group.Failures > 0)
      verdict = ExecutionResult::Failed;
    run.Report = types::ExecutionReport{verdict};
    log->Debug("result", {F("executionId", run.ExecId), F("testCaseId", run.TestCase.Id),
                          F("report_result", types::ToString(verdict))});
  } else {
    log->Debug("junit report file does not exist", {F("executionId", data_.ExecutionId), F("testReportFileName", "")});
    JUnitTestCaseResult c;
    c.Name = run.TestCase.Id;
    // A run that never got a verdict (its process never ran) counts as an
    // execution error, like any other run without results.
    ExecutionResult current = run.Report ? run.Report->Result : ExecutionResult::ExecutionError;
    if (current == ExecutionResult::TimedOut)
      c.Error = "timeout error";
    else if (current == ExecutionResult::Skipped)
      c.Skipped = types::JUnitSkippedMessage{};
    else
      c.Error = "execution error";
    cases.push_back(std::move(c));
  }

  // One case per name: the first, unless a later one of that name passed.
  Cases kept;
  std::unordered_map<std::string, size_t> byName;
  for (auto& c : cases) {
    auto it = byName.find(c.Name);
    if (it == byName.end()) {
      byName.emplace(c.Name, kept.size());
      kept.push_back(std::move(c));
    } else if (c.IsPlainPass()) {
      kept[it->second] = std::move(c);
    }
  }
  SuiteTotalsLocked(kept, disabled, groupError);
  GroupMergeLocked(std::move(kept), run, groupError, disabled);
  return {};
}

void FinalSuiteResult::FallbackLocked(types::Testrun& run) {
  run.Report = types::ExecutionReport{ExecutionResult::ExecutionError};
  finalJunitSuiteResult_.Errors += 1;
  JUnitTestCaseResult c;
  c.Name = run.TestCase.Id;
  c.Error = "execution error";
  GroupMergeLocked({std::move(c)}, run, "", 0);
}

void FinalSuiteResult::SuiteTotalsLocked(const Cases& cases, int64_t disabled, const std::string& groupError) {
  auto& s = finalJunitSuiteResult_;
  s.Time = std::max(s.Time, CeilSeconds(s.InitTime, options_.Now()));
  s.Disabled += disabled;
  if (!groupError.empty()) s.Errors += 1;
  for (const auto& c : cases) {
    s.Tests += 1;
    if (c.IsFailure()) s.Failures += 1;
    if (c.IsError()) s.Errors += 1;
    if (c.IsSkipped()) s.Skipped += 1;
  }
}

void FinalSuiteResult::GroupMergeLocked(Cases cases, const types::Testrun& run, const std::string& groupError,
                                        int64_t disabled) {
  const std::string& groupId = run.TestCase.GroupId;
  auto it = groupResultsMap_.find(groupId);
  if (it == groupResultsMap_.end()) {
    types::JUnitTestGroupResult g;
    g.Name = groupId;
    g.InitTime = run.StartTime;
    g.Optional = run.TestCase.GroupOptional;
    finalJunitSuiteResult_.Groups.push_back(std::move(g));
    it = groupResultsMap_.emplace(groupId, finalJunitSuiteResult_.Groups.size() - 1).first;
  }
  auto& group = finalJunitSuiteResult_.Groups[it->second];
  for (auto& c : cases) {
    c.TestId = run.TestCase.Id;
    bool repeat = false;
    for (const auto& existing : group.TestCases) repeat = repeat || existing.Name == c.Name;
    if (repeat) {
      Log()->Warn(fmt::format("the test case result for {} already exists. Ignoring the duplicate result received...",
                              c.Name));
      continue;
    }
    group.Tests += 1;
    if (c.IsFailure()) group.Failures += 1;
    if (c.IsError()) group.Errors += 1;
    if (c.IsSkipped()) group.Skipped += 1;
    group.TestCases.push_back(std::move(c));
    if (group.InitTime > run.StartTime) group.InitTime = run.StartTime;
    group.Time = std::max(group.Time, CeilSeconds(group.InitTime, options_.Now()));
  }
  group.Error += groupError;
  group.Disabled += disabled;
}

base::Status FinalSuiteResult::AddJUnitTestResult(JUnitTestCaseResult testCase, types::Testrun& run) {
  std::lock_guard g(lock_);
  GroupMergeLocked({testCase}, run, "", 0);
  SuiteTotalsLocked({testCase}, 0, "");
  if (product_.Version.empty()) ReadProductVersionLocked(run);
  run.AddedJunitResult = true;
  ExecutionResult verdict = ExecutionResult::Passed;
  if (testCase.IsError())
    verdict = ExecutionResult::ExecutionError;
  else if (testCase.IsFailure())
    verdict = ExecutionResult::Failed;
  else if (testCase.IsSkipped())
    verdict = ExecutionResult::Skipped;
  run.Report = types::ExecutionReport{verdict};
  Log()->Debug("result", {F("executionId", run.ExecId), F("testCaseId", run.TestCase.Id),
                          F("report_result", types::ToString(verdict))});
  TestCaseMetricsLocked({testCase}, run);
  return {};
}

void FinalSuiteResult::TestCaseMetricsLocked(const Cases& cases, const types::Testrun& run) {
  if (!metricClient_) return;
  for (const auto& c : cases) {
    const std::string message = c.IsFailure() ? c.FailureMessage->Message : c.Error;
    types::Metric status{"testcase_status", types::MetricType::Count, 1, {}};
    auto& d = status.Dimensions;
    d["suiteId"] = data_.Suite.Id;
    d["suiteVersion"] = data_.Suite.Version;
    d["groupId"] = run.TestCase.GroupId;
    d["testCaseId"] = run.TestCase.Id;
    d["testCaseName"] = c.Name;
    d["isTestcase"] = true;
    d["isSuccess"] = message.empty();
    if (!message.empty()) d["error"] = message;
    Collect(std::move(status));
    if (message.empty()) continue;
    bool timedOut = (run.Report && run.Report->Result == ExecutionResult::TimedOut) ||
                    (c.IsFailure() && c.FailureMessage->Type == "Timeout") || c.Error.starts_with("Test case timeout");
    if (!timedOut) continue;
    types::Metric timeout{fmt::format("testcase_{}_timeout", run.TestCase.Id), types::MetricType::Count, 1, {}};
    auto& t = timeout.Dimensions;
    t["suiteId"] = data_.Suite.Id;
    t["timeout"] = run.TimeoutSeconds;
    t["testCaseId"] = run.TestCase.Id;
    t["groupId"] = run.TestCase.GroupId;
    t["isTestcase"] = true;
    t["isTimeout"] = true;
    t["isSuccess"] = false;
    t["testCaseName"] = c.Name;
    t["suiteVersion"] = data_.Suite.Version;
    t["isValidationSuite"] = data_.Suite.IsValidationSuite;
    Collect(std::move(timeout));
  }
}

base::Result<types::JUnitTestGroupResult> FinalSuiteResult::GetJUnitGroupResult(const std::string& groupId) {
  std::lock_guard g(lock_);
  auto it = groupResultsMap_.find(groupId);
  if (it == groupResultsMap_.end()) return base::Fail(kNoGroupResult, "junit group result does not exist for groupId " + groupId);
  return finalJunitSuiteResult_.Groups[it->second];
}

types::JUnitTestSuiteResult FinalSuiteResult::FinalJunitSuiteResult() {
  std::lock_guard g(lock_);
  return finalJunitSuiteResult_;
}

base::Status FinalSuiteResult::CreateJunitSuiteResultXml() {
  std::string bytes;
  {
    std::lock_guard g(lock_);
    bytes = base::xmlwriter::Write(types::ToXml(finalJunitSuiteResult_));
  }
  auto log = Log();
  auto fields = [&](const base::Error& e) {
    return logger::Fields{F("executionId", data_.ExecutionId), F("suiteReportFileName", path_), F("error", e)};
  };
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  if (ec) {
    base::Error e("mkdir " + std::filesystem::path(path_).parent_path().string() + ": " + ec.message());
    log->Error(e.What());
    log->Error("not able to create result directory", fields(e));
    return base::Fail(e);
  }
  if (auto s = WriteFile(path_, bytes); !s) {
    log->Error("not able to write test result to file", fields(s.error()));
    return s;
  }
  log->Info("All tests finished.", {F("executionId", data_.ExecutionId)});
  return {};
}

base::Status FinalSuiteResult::DeleteIntermediateReports() {
  const std::string dir = JoinPath({data_.ReportPath, data_.ExecTimestamp, data_.Suite.Id});
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  if (ec) return base::Fail("unlinkat " + dir + ": " + ec.message());
  return {};
}

}  // namespace detail
}  // namespace vytrig::junitreporter
