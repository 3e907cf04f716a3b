// The suite states that run test cases. RunTask runs the test cases of a
// group through the scheduler, adds their results to the suite's report and
// stores the verdicts in the context; ValidateTestGroup runs them in
// validation mode and hands the runs to the validation notifier. Both block
// the thread that executes them until every run of their task has ended, and
// change nothing of their own, so Map elements and Parallel branches may
// execute one state at once.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "vytrig/junitreporter/types/junit.h"
#include "vytrig/transitions/workflow/state.h"

namespace vytrig::state {

inline constexpr const char* kRunTaskError = "RunTaskError";
inline constexpr const char* kValidationTaskError = "ValidationTaskError";

struct RunTask : workflow::State, workflow::NextState {
  std::string Type;
  std::string TestGroup;
  std::string ResultVar;
  bool End = false;
  std::optional<std::vector<std::string>> TestCases;  // absent: the command line's choice
  std::optional<std::vector<std::string>> TestCasesToSkip;

  workflow::ExecutionResult Execute(const workflow::ContextPtr& ctx, const workflow::EventBusPtr& bus) const override;
  std::vector<std::string> PossibleNextStates() const override { return NextState::PossibleNextStates(); }
};

struct ValidateTestGroup : workflow::State, workflow::NextState {
  std::string Type;
  std::string TestGroup;
  std::optional<std::vector<std::string>> TestCases;
  bool End = false;

  workflow::ExecutionResult Execute(const workflow::ContextPtr& ctx, const workflow::EventBusPtr& bus) const override;
  std::vector<std::string> PossibleNextStates() const override { return NextState::PossibleNextStates(); }
};

struct RunTaskBuilder : workflow::StateBuilder {
  base::Result<workflow::StatePtr> FromJson(std::string_view json,
                                            const workflow::StateFactoryPtr& factory) const override;
};

struct ValidateTestGroupBuilder : workflow::StateBuilder {
  base::Result<workflow::StatePtr> FromJson(std::string_view json,
                                            const workflow::StateFactoryPtr& factory) const override;
};

// Verdicts over the reporter's aggregated suite result. Errors: "unable to
// find test group in junit suite result", "unable to find test case in junit
// group result", with the log field naming the id that was not found.
struct VerdictError {
  std::string message;
  std::string field;  // "groupId" or "testId"
  std::string id;
};
std::expected<bool, VerdictError> areAllGroupsPassed(const junitreporter::types::JUnitTestSuiteResult& suite,
                                                     const std::vector<std::string>& groupIds);
std::expected<bool, VerdictError> areAllTestCasePassed(const junitreporter::types::JUnitTestSuiteResult& suite,
                                                       const std::string& groupId,
                                                       const std::vector<std::string>& testCaseIds);

// Whether ResultVar receives the test-case verdict: it has a "_" somewhere
// before "_passed" and is not "<group>_passed" for one of the state's groups.
bool isTestCaseLevelResultVar(const std::string& resultVar, const std::vector<std::string>& groupIds);

}  // namespace vytrig::state
