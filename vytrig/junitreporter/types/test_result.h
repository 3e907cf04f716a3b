// The "testResult" record a test-case process sends with sendResult: one
// verdict for one test case. A plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/jsonio/record.h"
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

// The JSON keys of the record and its parts (base/jsonio/record.h).
template <class C>
void Fields(C& c, JUnitFailureMessage& r) {
  c("type", r.Type);
  c("message", r.Message);
}
template <class C>
void Fields(C& c, JUnitErrorMessage& r) {
  c("type", r.Type);
  c("message", r.Message);
}
template <class C>
void Fields(C& c, JUnitSkippedMessage& r) {
  c("message", r.Message);
}
template <class C>
void Fields(C& c, TestResult& r) {
  c("testCategoryName", r.TestCategoryName);
  c("testCaseName", r.TestCaseName);
  c("failure", r.Failure);
  c("error", r.Error);
  c("skipped", r.Skipped);
  c("passed", r.Passed);
  c("duration", r.Duration);
}

// Decodes the record the way the callback API reads it: keys match exactly,
// unknown keys are ignored, a key of the wrong kind is an error.
base::Result<TestResult> TestResultFromJson(const nlohmann::json& j);

}  // namespace vytrig::junitreporter::types
