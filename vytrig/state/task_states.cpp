#include "vytrig/state/task_states.h"

#include <algorithm>

#include <fmt/format.h>
#include <re2/re2.h>

#include "vytrig/filter/filter.h"
#include "vytrig/logger/logger.h"
#include "vytrig/state/decode.h"
#include "vytrig/state/run_values.h"
#include "vytrig/suite/types/json_form.h"
#include "vytrig/task/suite_task.h"
#include "vytrig/testrun/testrun.h"
#include "vytrig/transitions/workflow/builtin_states.h"

namespace vytrig::state {
namespace {

using workflow::ExecutionResult;
using workflow::LogField;

// What a state publishes before it ends with its error name.
struct Failure {
  std::string message;
  std::vector<LogField> fields;
};

// The values both states read, and what they chose to run.
struct Selection {
  RunValues run;
  std::vector<std::string> groups;
  std::vector<std::string> testCases;
  std::vector<filter::TestFilterPtr> filters;
};

// The text of %v for a list of texts.
std::string ListText(const std::vector<std::string>& items) { return logger::FieldText(items); }

template <typename T>
base::Status Need(std::shared_ptr<T>& into, const workflow::Context& ctx, const char* key) {
  auto v = Object<T>(ctx, key);
  if (!v) return base::Fail(v.error());
  into = *v;
  return {};
}

base::Status ReadRun(const workflow::Context& ctx, RunValues& v) {
  auto id = Text(ctx, keys::kExecutionId);
  if (!id) return base::Fail(id.error());
  v.ExecutionId = *id;
  v.ExecTimestamp = Text(ctx, keys::kExecTimestamp).value_or("");
  for (auto st : {Need(v.Pool, ctx, keys::kPool), Need(v.Suite, ctx, keys::kSuite),
                  Need(v.UserData, ctx, keys::kUserData), Need(v.Config, ctx, keys::kConfig),
                  Need(v.Scheduler, ctx, keys::kScheduler), Need(v.TaskManager, ctx, keys::kTaskManager)}) {
    if (!st) return st;
  }
  v.StopOnFirstFailure = Flag(ctx, keys::kStopOnFirstFailure);
  return {};
}

const suite::types::TestGroupPtr* FindGroup(const suite::types::Suite& suite, const std::string& id) {
  auto it = std::find_if(suite.Groups.begin(), suite.Groups.end(), [&](const auto& g) { return g->Id == id; });
  return it == suite.Groups.end() ? nullptr : &*it;
}

// Every "{{$...}}" of an id replaced by the text of the context's value.
base::Result<std::string> replacePlaceholders(const workflow::Context& ctx, const std::string& id) {
  static const RE2 placeholder(workflow::kPlaceholderPattern);
  std::string out = id;
  re2::StringPiece input(id);
  std::string path;
  while (RE2::FindAndConsume(&input, placeholder, &path)) {
    auto value = ctx.Query(path);
    if (!value) return base::Fail(value.error());
    auto text = ctx.ConvertToString(*value);
    if (!text) return base::Fail(text.error());
    const std::string whole = "{{" + path + "}}";
    for (size_t at = out.find(whole); at != std::string::npos; at = out.find(whole, at + text->size())) {
      out.replace(at, whole.size(), *text);
    }
  }
  return out;
}

// Chooses the groups and test cases of either state; `kind` names the state
// in the message about a missing group.
std::expected<Selection, Failure> choose(const workflow::Context& ctx, const std::string& kind,
                                         const std::string& testGroup,
                                         const std::optional<std::vector<std::string>>& stateCases,
                                         bool resolvePlaceholders) {
  Selection s;
  if (auto read = ReadRun(ctx, s.run); !read) return std::unexpected(Failure{read.error().What(), {}});
  const LogField execution{"executionId", s.run.ExecutionId};
  if (!testGroup.empty()) {
    s.groups = {testGroup};
  } else if (auto chosen = TextList(ctx, keys::kSpecificTestGroups); chosen && !chosen->empty()) {
    s.groups = *chosen;
  } else {
    return std::unexpected(Failure{
        fmt::format("A test group was not provided in this {0} state and the test runner did not provide specific "
                    "test groups through the CLI. A {0} state without a test group provided is only valid if there "
                    "are specific groups provided by the test runner. Either provide a test group in the {0} state "
                    "or add a Choice state which checks for specific test groups before the {0} state.",
                    kind),
        {execution}});
  }
  s.testCases = stateCases ? *stateCases : TextList(ctx, keys::kSpecificTestCases).value_or(std::vector<std::string>{});
  for (const auto& g : s.groups) {
    if (!FindGroup(*s.run.Suite, g)) {
      return std::unexpected(Failure{
          fmt::format("The groupId '{}' does not exist in suite '{}_{}'. Please provide a valid groupId. You may run "
                      "the 'list-groups' command to view all the valid groups.",
                      g, s.run.Suite->Id, s.run.Suite->Version),
          {execution, {"groupId", g}}});
    }
  }
  const std::string first = s.groups.empty() ? "" : s.groups.front();
  if (resolvePlaceholders && !s.testCases.empty()) {
    std::vector<std::string> failed, resolved;
    for (const auto& id : s.testCases) {
      auto r = replacePlaceholders(ctx, id);
      if (r) {
        resolved.push_back(*r);
      } else {
        failed.push_back(id);
      }
    }
    if (!failed.empty()) {
      return std::unexpected(Failure{fmt::format("The following test cases '{}' in group '{}' does not have correct "
                                                 "placeholders. Please provide valid placeholders in testIds.",
                                                 ListText(failed), first),
                                     {execution, {"groupId", first}}});
    }
    s.testCases = std::move(resolved);
  }
  if (!s.testCases.empty()) {
    const auto* group = FindGroup(*s.run.Suite, first);
    std::vector<std::string> unknown;
    for (const auto& id : s.testCases) {
      bool known = group && std::any_of((*group)->TestCases.begin(), (*group)->TestCases.end(),
                                        [&](const auto& tc) { return tc->Id == id; });
      if (!known) unknown.push_back(id);
    }
    if (!unknown.empty()) {
      return std::unexpected(Failure{fmt::format("The following test cases '{}' does not exist in group '{}'. Please "
                                                 "provide valid testIds.",
                                                 ListText(unknown), first),
                                     {execution, {"groupId", first}}});
    }
  }
  s.filters.push_back(filter::NewGroupFilter(s.groups));
  if (!s.testCases.empty()) s.filters.push_back(filter::NewTestCaseFilter(s.testCases));
  return s;
}

// Publishes the failure, marks the run as having execution errors and ends
// the state with its error name.
ExecutionResult Fails(ExecutionResult result, const std::string& errorName, const Failure& f, workflow::Context& ctx,
                      workflow::EventBus& bus) {
  ctx.Set(keys::kHasExecutionErrors, workflow::Value(true));
  workflow::PublishLog(bus, "ERROR", f.message, f.fields);
  result.Error = errorName;
  return result;
}

// A list that may be absent: absent and empty mean different things.
void ReadCaseList(base::jsonio::Reader& r, const nlohmann::json& obj, const std::string& key,
                  std::optional<std::vector<std::string>>& out) {
  std::vector<std::string> items;
  if (r.TextList(obj, key, items)) out = std::move(items);
}

}  // namespace

std::expected<bool, VerdictError> areAllGroupsPassed(const junitreporter::types::JUnitTestSuiteResult& suite,
                                                     const std::vector<std::string>& groupIds) {
  for (const auto& id : groupIds) {
    auto g = std::find_if(suite.Groups.begin(), suite.Groups.end(), [&](const auto& r) { return r.Name == id; });
    if (g == suite.Groups.end())
      return std::unexpected(VerdictError{"unable to find test group in junit suite result", "groupId", id});
    if (g->Failures + g->Errors != 0) return false;
  }
  return true;
}

std::expected<bool, VerdictError> areAllTestCasePassed(const junitreporter::types::JUnitTestSuiteResult& suite,
                                                       const std::string& groupId,
                                                       const std::vector<std::string>& testCaseIds) {
  if (testCaseIds.empty()) return true;
  auto g = std::find_if(suite.Groups.begin(), suite.Groups.end(), [&](const auto& r) { return r.Name == groupId; });
  if (g == suite.Groups.end()) {
    return std::unexpected(VerdictError{"unable to find test group in junit suite result", "groupId", groupId});
  }
  for (const auto& id : testCaseIds) {
    auto c = std::find_if(g->TestCases.begin(), g->TestCases.end(), [&](const auto& r) { return r.TestId == id; });
    if (c == g->TestCases.end())
      return std::unexpected(VerdictError{"unable to find test case in junit group result", "testId", id});
    if (c->IsError() || c->IsFailure()) return false;
  }
  return true;
}

bool isTestCaseLevelResultVar(const std::string& resultVar, const std::vector<std::string>& groupIds) {
  // The pattern alone would give a group whose id holds "_" the test-case
  // verdict (true when no test case was named) in place of its own.
  for (const auto& g : groupIds) {
    if (resultVar == g + "_passed") return false;
  }
  static const RE2 testCaseLevel(".*_.*_passed");
  return RE2::PartialMatch(resultVar, testCaseLevel);
}

ExecutionResult RunTask::Execute(const workflow::ContextPtr& ctx, const workflow::EventBusPtr& bus) const {
  ExecutionResult result = Continue(End);
  auto chosen = choose(*ctx, "RunTask", TestGroup, TestCases, true);
  if (!chosen) return Fails(result, kRunTaskError, chosen.error(), *ctx, *bus);
  Selection& s = *chosen;
  const LogField execution{"executionId", s.run.ExecutionId};
  auto reporter = Object<junitreporter::Reporter>(*ctx, keys::kReporter);
  if (!reporter) return Fails(result, kRunTaskError, {reporter.error().What(), {execution}}, *ctx, *bus);

  std::shared_ptr<task::StartSuiteTask> t;
  {
    std::lock_guard lock(SuiteRecordLock());
    t = task::NewStartSuiteTask(s.run.ExecutionId, s.run.ExecTimestamp, s.run.Pool, s.run.Suite, s.run.UserData,
                                *s.run.Config, s.run.StopOnFirstFailure, s.filters,
                                TestCasesToSkip.value_or(std::vector<std::string>{}));
  }
  s.run.TaskManager->PutTask(t);
  s.run.Scheduler->ScheduleTask(t);
  if (t->IsCanceled()) return result;

  for (const auto& run : t->TestRuns()) {
    if (auto added = testrun::AddTestResult(**reporter, *run); !added) {
      return Fails(result, kRunTaskError,
                   {"Unable to add test result to report",
                    {execution, {"testcaseId", run->TestCaseRecord->Id}, {"error", added.error().What()}}},
                   *ctx, *bus);
    }
  }
  auto suiteResult = (*reporter)->FinalJunitSuiteResult();
  auto verdictFailure = [&](const VerdictError& e) {
    return Fails(result, kRunTaskError, {e.message, {execution, {e.field, e.id}}}, *ctx, *bus);
  };
  auto groupVerdict = areAllGroupsPassed(suiteResult, s.groups);
  if (!groupVerdict) return verdictFailure(groupVerdict.error());
  auto caseVerdict = areAllTestCasePassed(suiteResult, s.groups.front(), s.testCases);
  if (!caseVerdict) return verdictFailure(caseVerdict.error());
  if (!*groupVerdict || !*caseVerdict) ctx->Set(keys::kSuiteFailed, workflow::Value(true));
  bool verdict = isTestCaseLevelResultVar(ResultVar, s.groups) ? *caseVerdict : *groupVerdict;
  if (!ResultVar.empty()) ctx->Set(ResultVar, workflow::Value(verdict));
  return result;
}

ExecutionResult ValidateTestGroup::Execute(const workflow::ContextPtr& ctx, const workflow::EventBusPtr& bus) const {
  ExecutionResult result = Continue(End);
  auto chosen = choose(*ctx, "ValidateTestGroup", TestGroup, TestCases, false);
  if (!chosen) return Fails(result, kValidationTaskError, chosen.error(), *ctx, *bus);
  Selection& s = *chosen;
  const LogField execution{"executionId", s.run.ExecutionId};
  auto notifier = Object<validationnotifier::ValidationNotifier>(*ctx, keys::kValidationNotifier);
  if (!notifier) return Fails(result, kValidationTaskError, {notifier.error().What(), {execution}}, *ctx, *bus);

  base::Result<suite::types::Suite> copy = [&] {
    std::lock_guard lock(SuiteRecordLock());
    return suite::types::DeepCopy(*s.run.Suite);
  }();
  if (!copy) {
    return Fails(
        result, kValidationTaskError,
        {"Unable to deepcopy suite", {execution, {"suiteId", s.run.Suite->Id}, {"error", copy.error().What()}}}, *ctx,
        *bus);
  }
  auto validation = std::make_shared<suite::types::Suite>(std::move(*copy));
  validation->IsValidationSuite = true;
  for (auto& g : validation->Groups) {
    if (std::find(s.groups.begin(), s.groups.end(), g->Id) == s.groups.end()) continue;
    for (auto& tc : g->TestCases) {
      for (auto* cmd : {&tc->Execution.Mac, &tc->Execution.Win, &tc->Execution.Linux}) {
        cmd->Args.insert(cmd->Args.end(), {"--validate", "true"});
      }
    }
  }
  auto t = task::NewStartSuiteTask(s.run.ExecutionId, s.run.ExecTimestamp, s.run.Pool, validation, s.run.UserData,
                                   *s.run.Config, s.run.StopOnFirstFailure, s.filters, {});
  s.run.TaskManager->PutTask(t);
  s.run.Scheduler->ScheduleTask(t);

  for (const auto& run : t->TestRuns()) {
    if (auto added = (*notifier)->AddValidationResult(*run); !added) {
      return Fails(result, kValidationTaskError,
                   {"Unable to add validation result to report",
                    {execution, {"testCaseId", run->TestCaseRecord->Id}, {"error", added.error().What()}}},
                   *ctx, *bus);
    }
    auto report = run->Report();
    if (!report || report->Result != testrun::ExecutionResult::Passed) {
      ctx->Set(keys::kHasValidationErrors, workflow::Value(true));
    }
  }
  return result;
}

base::Result<workflow::StatePtr> RunTaskBuilder::FromJson(std::string_view json,
                                                          const workflow::StateFactoryPtr&) const {
  return DecodeState<RunTask>(json, [](base::jsonio::Reader& r, const nlohmann::json& obj, RunTask& s) {
    r.Text(obj, "TestGroup", s.TestGroup);
    r.Text(obj, "ResultVar", s.ResultVar);
    ReadCaseList(r, obj, "TestCases", s.TestCases);
    ReadCaseList(r, obj, "TestCasesToSkip", s.TestCasesToSkip);
  });
}

base::Result<workflow::StatePtr> ValidateTestGroupBuilder::FromJson(std::string_view json,
                                                                    const workflow::StateFactoryPtr&) const {
  return DecodeState<ValidateTestGroup>(json,
                                        [](base::jsonio::Reader& r, const nlohmann::json& obj, ValidateTestGroup& s) {
                                          r.Text(obj, "TestGroup", s.TestGroup);
                                          ReadCaseList(r, obj, "TestCases", s.TestCases);
                                        });
}

}  // namespace vytrig::state
