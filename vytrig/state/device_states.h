// The suite states that check the device pool before anything runs on it.
// ValidateDeviceConfiguration tests the pool's declared features (and the
// secure-element files of Zlk devices) against the suite's family, leaving
// "hasValidationErrors" for a Choice or normalising the values to lower
// case. ValidateParallelTesting decides whether the suite's test cases run in
// parallel mode ("--parallel") from the user's build and flash settings.
// States are immutable once built; Execute changes the shared pool and suite
// records in place and is meant for the thread of the state machine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result/result.h"
#include "vytrig/transitions/workflow/state.h"

namespace vytrig::state {

inline constexpr const char* kValidationError = "ValidationError";

struct ValidateDeviceConfiguration : workflow::State, workflow::NextState {
  std::string Type;
  bool End = false;

  workflow::ExecutionResult Execute(const workflow::ContextPtr& ctx, const workflow::EventBusPtr& bus) const override;
  std::vector<std::string> PossibleNextStates() const override { return NextState::PossibleNextStates(); }
};

struct ValidateParallelTesting : workflow::State, workflow::NextState {
  std::string Type;
  bool End = false;

  workflow::ExecutionResult Execute(const workflow::ContextPtr& ctx, const workflow::EventBusPtr& bus) const override;
  std::vector<std::string> PossibleNextStates() const override { return NextState::PossibleNextStates(); }
};

struct ValidateDeviceConfigurationBuilder : workflow::StateBuilder {
  base::Result<workflow::StatePtr> FromJson(std::string_view json,
                                            const workflow::StateFactoryPtr& factory) const override;
};

struct ValidateParallelTestingBuilder : workflow::StateBuilder {
  base::Result<workflow::StatePtr> FromJson(std::string_view json,
                                            const workflow::StateFactoryPtr& factory) const override;
};

// Whether a command text names the per-run source copy or the SDK.
bool containsSDKorSourceCodePath(std::string_view text);
// Fails, naming them, when some non-empty entry lacks the per-run source
// placeholder; required picks the section named in the text.
base::Status filesContainSourceCodePath(const std::vector<std::string>& files, bool required);
// An ERROR Log carrying the run's execution id as its one field.
void publishErrorLogToEventBus(workflow::EventBus& bus, std::string message, const std::string& executionId);

}  // namespace vytrig::state
