// The run of a prepared orchestration: hooks and waves of groups on the task
// runner, feature verdicts from the groups' results, and the reports.
#include <iostream>

#include <fmt/format.h>

#include "vytrig/logger/logger.h"
#include "vytrig/orchestrator/test_orchestrator.h"
#include "vytrig/scheduler/scheduler.h"
#include "vytrig/task/orchestrated_tasks.h"
#include "vytrig/testrun/testrun.h"

namespace vytrig::orchestrator {
namespace {

constexpr int kNotStarted = 1;
constexpr int kHandedOut = 2;

suite::types::TestCasePtr HookCopy(const suite::types::TestCasePtr& hook, const std::string& reportPath,
                                   const std::string& suiteId) {
  auto copy = std::make_shared<suite::types::TestCase>(*hook);
  copy->ReportPath = reportPath;
  copy->SuiteId = suiteId;
  return copy;
}

bool IsFailure(const testrun::Testrun& run) {
  auto report = run.Report();
  if (!report) return false;
  auto r = report->Result;
  return r == testrun::ExecutionResult::Failed || r == testrun::ExecutionResult::ExecutionError ||
         r == testrun::ExecutionResult::TimedOut;
}

base::Status generateReport(junitreporter::Reporter& reporter, const config::Config& conf, bool qualificationRun) {
  if (auto s = reporter.CreateJunitSuiteResultXml(); !s) {
    return base::Fail(base::Error::Wrap("unable to Create Result Xml", s.error()));
  }
  if (auto s = reporter.DeleteIntermediateReports(); !s) {
    logger::Default()->Error("unable to delete intermediate reports", {logger::F("error", s.error())});
  }
  if (qualificationRun) {
    junitreporter::types::Config reportConfig{conf.ReportPath, {}};
    if (conf.Version) reportConfig.BuildVersion = {conf.Version->Major, conf.Version->Minor, conf.Version->Patch};
    if (auto s = reporter.CreateTullReport(reportConfig); !s) {
      return base::Fail(base::Error::Wrap("unable to Generate Kez Qorin Vytrig report", s.error()));
    }
  }
  logger::Default()->Info("\n" + reporter.ReportSummary());
  return {};
}

}  // namespace

std::string NoteText(const std::vector<std::string>& lines) {
  std::string joined = fmt::format("{}", fmt::join(lines, " "));
  auto first = joined.find_first_not_of("[]");
  if (first == std::string::npos) return "\n";
  auto last = joined.find_last_not_of("[]");
  return joined.substr(first, last - first + 1) + "\n";
}

base::Status filterGroupNotExistError(const base::Status& err) {
  if (err || err.error().Is(junitreporter::kNoGroupResult)) return {};
  return err;
}

base::Status TestOrchestrator::Run(const RunArgs& args) {
  std::ostream& console = args.Console ? *args.Console : std::cout;
  auto printNotes = [&] { console << NoteText(args.LogMessages) << std::flush; };
  if (auto s = generateTasks(args); !s) {
    printNotes();
    return s;
  }
  if (args.QualificationRun) {
    auto applicable = getApplicableFeatures(*args.Reporter);
    if (!applicable) {
      printNotes();
      return base::Fail(applicable.error());
    }
    addFeaturesToReport(*args.Reporter, applicable->first, applicable->second);
  }
  auto reported = generateReport(*args.Reporter, *args.Config, args.QualificationRun);
  printNotes();
  return reported;
}

base::Status TestOrchestrator::generateTasks(const RunArgs& args) {
  Statuses statuses;
  for (const auto& [group, cases] : selection_) {
    for (const auto& [caseId, _] : cases) statuses[group][caseId] = kNotStarted;
  }
  // The run's user data reaches every test case through the suite record;
  // a run without one keeps what the suite's own definition holds.
  if (!args.UserData.is_null()) args.Suite->UserData = args.UserData;
  suite_ = args.Suite;

  task::TaskDeps deps;
  deps.ExecutionId = args.ExecutionId;
  deps.ExecTimestamp = args.ExecTimestamp;
  deps.Suite = std::make_shared<suite::types::Suite>(*suite_);
  deps.Executor = args.Executor;
  deps.DevicePool = args.DevicePool;
  deps.DeviceManager = args.DeviceManager;
  deps.NetworkConfig = args.ServerConfig;
  deps.Context = context_;
  deps.TestRunTracker = args.TestRunTracker;
  deps.Reporter = args.Reporter;
  deps.Logger = logger::Default();
  if (args.StopOnFirstFailure) {
    deps.RunEnded = [this, &args](const testrun::Testrun& run) {
      if (!IsFailure(run) || args.TestRunTracker->ShouldAllTestRunsStop()) return;
      const auto& tc = *run.TestCaseRecord;
      stopOnFirstFailure(args, tc.Id,
                         executor::detail::TestLogFilePath(tc.ReportPath, run.ExecTimestamp, tc.GroupId, tc.Id));
    };
  }
  const std::string reportPath = args.Config->ReportPath;

  auto hooks = [&](const suite::types::TestCaseList& list) {
    std::vector<task::RunnableTaskPtr> actions;
    for (const auto& h : list) actions.push_back(task::NewAction(deps, HookCopy(h, reportPath, suite_->Id)));
    if (!actions.empty()) (void)args.TaskRunner->RunAll(actions);
  };

  hooks(suite_->Before);
  for (auto wave = getNextGroupsToRun(statuses, *args.Reporter); !wave.empty();
       wave = getNextGroupsToRun(statuses, *args.Reporter)) {
    std::vector<task::RunnableTaskPtr> groups;
    for (const auto& groupId : wave) {
      suite::types::TestGroupPtr group;
      for (const auto& g : suite_->Groups) {
        if (g->Id == groupId) group = g;
      }
      if (!group) continue;
      groups.push_back(task::NewGroup(deps, getRunnableTestsInGroup(groupId), group, suite_->BeforeEach,
                                      suite_->AfterEach, reportPath));
      updateAllTestStatuses(kHandedOut, groupId, statuses);
    }
    (void)args.TaskRunner->RunAll(groups);
  }
  hooks(suite_->After);
  return {};
}

void TestOrchestrator::stopOnFirstFailure(const RunArgs& args, const std::string& testCaseId,
                                          const std::string& logFilePath) {
  std::call_once(stopOnce_, [&] {
    // No further test-case process starts, whatever the early exit does.
    args.Executor->StopExecution();
    if (!args.EarlyExit) return;
    std::string summary = scheduler::detail::StopOnFirstFailureMessage(testCaseId, logFilePath);
    stopper_ = std::thread([exit = args.EarlyExit, summary] {
      exit->CleanUpAndExit("Stopped On First Failure", summary);
    });
  });
}

std::vector<std::string> TestOrchestrator::getNextGroupsToRun(const Statuses& statuses,
                                                              junitreporter::Reporter& reporter) const {
  auto allAt = [&](const std::string& group, int status) {
    auto it = statuses.find(group);
    if (it == statuses.end()) return false;
    for (const auto& [_, s] : it->second) {
      if (s != status) return false;
    }
    return true;
  };
  std::vector<std::string> next;
  for (const auto& [group, waitsFor] : dependencies_) {
    if (!allAt(group, kNotStarted)) continue;
    bool ready = true;
    for (const auto& prerequisite : waitsFor) {
      if (!allAt(prerequisite, kHandedOut)) {
        ready = false;
        break;
      }
      auto result = reporter.GetJUnitGroupResult(prerequisite);
      if (!result || result->Failures > 0 || result->Errors > 0) {
        ready = false;
        break;
      }
    }
    if (ready) next.push_back(group);
  }
  return next;
}

void TestOrchestrator::updateAllTestStatuses(int status, const std::string& groupId, Statuses& statuses) {
  std::lock_guard guard(lock_);
  std::map<std::string, int> updated;
  for (const auto& [caseId, _] : statuses[groupId]) updated[caseId] = status;
  statuses[groupId] = std::move(updated);
}

std::vector<std::string> TestOrchestrator::getRunnableTestsInGroup(const std::string& groupId) const {
  std::vector<std::string> out;
  auto it = selection_.find(groupId);
  if (it == selection_.end()) return out;
  for (const auto& [caseId, on] : it->second) {
    if (on) out.push_back(caseId);
  }
  return out;
}

base::Result<std::pair<std::vector<Feature>, bool>> TestOrchestrator::getApplicableFeatures(
    junitreporter::Reporter& reporter) {
  bool allRequiredPass = true;
  for (auto& f : features_) {
    auto a = validateRequiredGroupsPass(reporter, f.Tests);
    if (!a) return base::Fail(a.error());
    auto b = validateAtLeastOneGroupPass(reporter, f.OneOfTests);
    if (!b) return base::Fail(b.error());
    f.IsTested = a->ran && b->ran;
    f.IsSupported = a->passed && b->passed;
    if (f.IsRequired && !f.IsSupported) allRequiredPass = false;
  }
  return std::make_pair(features_, allRequiredPass);
}

void TestOrchestrator::addFeaturesToReport(junitreporter::Reporter& reporter, const std::vector<Feature>& features,
                                           bool allRequiredPass) const {
  for (const auto& f : features) {
    if (f.IsRequired) {
      reporter.AddProductFeature(f.Name, f.Value, f.IsSupported, true, f.IsTested);
    } else {
      reporter.AddProductFeature(f.Name, f.Value, allRequiredPass && f.IsSupported, false, f.IsTested);
    }
  }
}

base::Result<TestOrchestrator::FeatureVerdict> TestOrchestrator::validateRequiredGroupsPass(
    junitreporter::Reporter& reporter, const std::vector<TestIndicator>& tests) const {
  bool allPassed = true;
  for (const auto& t : tests) {
    if (!t.CaseIds.empty()) {
      auto cases = validateRequiredTestCasesPass(reporter, t.GroupId, t.CaseIds);
      if (!cases) return cases;
      if (!cases->ran) return FeatureVerdict{false, false};
      if (!cases->passed) allPassed = false;
      continue;
    }
    auto result = reporter.GetJUnitGroupResult(t.GroupId);
    if (!result) {
      if (auto s = filterGroupNotExistError(base::Fail(result.error())); !s) return base::Fail(s.error());
      return FeatureVerdict{false, false};
    }
    if (result->Failures > 0 || result->Errors > 0) allPassed = false;
  }
  return FeatureVerdict{allPassed, true};
}

base::Result<TestOrchestrator::FeatureVerdict> TestOrchestrator::validateAtLeastOneGroupPass(
    junitreporter::Reporter& reporter, const std::vector<TestIndicator>& tests) const {
  if (tests.empty()) return FeatureVerdict{true, true};
  bool somethingRan = false;
  for (const auto& t : tests) {
    if (!t.CaseIds.empty()) {
      auto cases = validateRequiredTestCasesPass(reporter, t.GroupId, t.CaseIds);
      if (!cases) return cases;
      if (cases->ran && cases->passed) return FeatureVerdict{true, true};
      if (cases->ran) somethingRan = true;
      continue;
    }
    auto result = reporter.GetJUnitGroupResult(t.GroupId);
    if (!result) {
      if (auto s = filterGroupNotExistError(base::Fail(result.error())); !s) return base::Fail(s.error());
      continue;
    }
    if (result->Failures == 0 && result->Errors == 0) return FeatureVerdict{true, true};
    somethingRan = true;
  }
  return FeatureVerdict{false, somethingRan};
}

base::Result<TestOrchestrator::FeatureVerdict> TestOrchestrator::validateRequiredTestCasesPass(
    junitreporter::Reporter& reporter, const std::string& groupId, const std::vector<std::string>& caseIds) const {
  auto result = reporter.GetJUnitGroupResult(groupId);
  if (!result) {
    if (auto s = filterGroupNotExistError(base::Fail(result.error())); !s) return base::Fail(s.error());
    return FeatureVerdict{false, false};
  }
  size_t passes = 0;
  for (const auto& caseId : caseIds) {
    bool found = false;
    for (const auto& tc : result->TestCases) {
      if (tc.TestId != caseId) continue;
      found = true;
      if (tc.IsPlainPass()) ++passes;
    }
    if (!found) return FeatureVerdict{false, false};
  }
  return FeatureVerdict{passes == caseIds.size(), true};
}

}  // namespace vytrig::orchestrator
