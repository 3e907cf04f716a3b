// The "testResult" record a test-case process sends with sendResult: one
// verdict for one test case. A plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result/result.h"
#include "vytrig/junitreporter/types/junit.h"

namespace vytrig::junitreporter::types {

struct TestResult {
  std::string TestCategoryName;
  std::string TestCaseName;
  std::optional<JUnitFailureMessage> Failure;
  std::optional<JUnitErrorMessage> Error;
  std::optional<JUnitSkippedMessage> Skipped;
  bool Passed = false;
  std::optional<int64_t> Duration;  // whole seconds
};

// Decodes the record from its JSON keys ("testCategoryName", "testCaseName",
// "failure", "error", "skipped", "passed", "duration"); unknown keys are
// ignored, a key of the wrong kind is an error.
base::Result<TestResult> TestResultFromJson(const nlohmann::json& j);

}  // namespace vytrig::junitreporter::types
