// The suite states that turn a run's outcome into output: Report writes the
// JUnit report, the qualification report of a qualification run and the
// summary; ValidateTestGroupResult logs what the validation runs found;
// AddProductFeatures decides from the verdict variables which product
// features the device supports and hands them to the reporter. States are
// immutable once built; the reporter and the notifier guard themselves.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vytrig/transitions/workflow/state.h"

namespace vytrig::state {

inline constexpr const char* kReportError = "ReportError";
inline constexpr const char* kAddProductFeaturesError = "AddProductFeaturesError";

struct GenerateReport : workflow::State, workflow::NextState {
  std::string Type;
  bool End = false;

  workflow::ExecutionResult Execute(const workflow::ContextPtr& ctx, const workflow::EventBusPtr& bus) const override;
  std::vector<std::string> PossibleNextStates() const override { return NextState::PossibleNextStates(); }
};

struct GenerateValidateTestGroupResult : workflow::State, workflow::NextState {
  std::string Type;
  bool End = false;

  workflow::ExecutionResult Execute(const workflow::ContextPtr& ctx, const workflow::EventBusPtr& bus) const override;
  std::vector<std::string> PossibleNextStates() const override { return NextState::PossibleNextStates(); }
};

struct FeatureGroups {
  std::string Feature;
  std::string FeatureValue;  // empty: "supported"
  std::vector<std::string> Groups;
  std::vector<std::string> TestCases;  // not empty: a test-case-level feature of the one group in Groups
  std::vector<std::string> OneOfGroups;
  std::optional<std::vector<std::string>> ExecutionMethods;  // absent: every protocol
  bool IsRequired = false;
  bool IsSupported = false;  // decided, not read
  bool IsTested = false;     // decided, not read
};

struct AddProductFeatures : workflow::State, workflow::NextState {
  std::string Type;
  std::vector<FeatureGroups> Features;
  bool IndependentFeatures = false;
  bool End = false;

  workflow::ExecutionResult Execute(const workflow::ContextPtr& ctx, const workflow::EventBusPtr& bus) const override;
  std::vector<std::string> PossibleNextStates() const override { return NextState::PossibleNextStates(); }
};

struct GenerateReportBuilder : workflow::StateBuilder {
  base::Result<workflow::StatePtr> FromJson(std::string_view json,
                                            const workflow::StateFactoryPtr& factory) const override;
};
struct GenerateValidateTestGroupResultBuilder : workflow::StateBuilder {
  base::Result<workflow::StatePtr> FromJson(std::string_view json,
                                            const workflow::StateFactoryPtr& factory) const override;
};
struct AddProductFeaturesBuilder : workflow::StateBuilder {
  base::Result<workflow::StatePtr> FromJson(std::string_view json,
                                            const workflow::StateFactoryPtr& factory) const override;
};

}  // namespace vytrig::state
