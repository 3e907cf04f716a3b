// JUnit records of one suite run (suite, groups, cases) with their exact
// XML form and the reader of result files that test cases leave behind.
// Plain values; the suite reporter guards the live ones with its lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result/result.h"
#include "base/xmlwriter/xml_writer.h"
#include "vytrig/junitreporter/types/run_records.h"

namespace vytrig::junitreporter::types {

struct JUnitFailureMessage {
  std::string Type;
  std::string Message;
};

struct JUnitErrorMessage {
  std::string Type;
  std::string Message;
};

struct JUnitSkippedMessage {
  std::string Message;
};

struct JUnitProperty {
  std::string Name;
  std::string Value;
};

struct JUnitProperties {
  std::vector<JUnitProperty> Properties;
};

struct JUnitTestCaseResult {
  std::string TestId;  // id of the test case whose run produced it; never written
  std::string ClassName;
  std::string Name;
  std::optional<JUnitFailureMessage> FailureMessage;
  std::optional<JUnitSkippedMessage> Skipped;
  std::string Error;
  std::string SystemOut;
  std::string SystemErr;
  int64_t Time = 0;

  bool IsFailure() const { return FailureMessage.has_value(); }
  bool IsError() const { return !Error.empty(); }
  bool IsSkipped() const { return Skipped.has_value(); }
  bool IsPlainPass() const { return !IsFailure() && !IsError() && !IsSkipped(); }
};

struct JUnitTestGroupResult {
  std::vector<JUnitTestCaseResult> TestCases;
  std::optional<JUnitProperties> GroupProperties;
  std::string Name;
  std::string Package;
  int64_t Tests = 0;
  int64_t Failures = 0;
  int64_t Time = 0;
  TimePoint InitTime{};
  int64_t Disabled = 0;
  int64_t Errors = 0;
  int64_t Skipped = 0;
  std::string Error;
  bool Optional = false;
};

struct JUnitTestSuiteResult {
  std::string Name;
  std::vector<JUnitTestGroupResult> Groups;
  int64_t Time = 0;
  TimePoint InitTime{};
  int64_t Tests = 0;
  int64_t Failures = 0;
  int64_t Skipped = 0;
  int64_t Errors = 0;
  int64_t Disabled = 0;
};

base::xmlwriter::Element ToXml(const JUnitTestCaseResult& c);
base::xmlwriter::Element ToXml(const JUnitTestGroupResult& g);
base::xmlwriter::Element ToXml(const JUnitTestSuiteResult& s);

// Reads a result document: the root must be "testsuites"; unknown elements
// and attributes are ignored; integer attributes must be whole, non-negative
// decimal numbers. The error text is the reader's own description.
base::Result<JUnitTestSuiteResult> ParseJUnitSuiteResult(std::string_view xml);

}  // namespace vytrig::junitreporter::types
