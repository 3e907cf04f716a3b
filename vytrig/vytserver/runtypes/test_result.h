// The verdict a test-case process reports for one test case, and what the
// result operation needs of the runner's reporters to check and record it.
// TestResult is a value. ResultCollector implementations are called from
// many connection threads at once and serialise themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result/result.h"
#include "vytrig/junitreporter/types/test_result.h"
#include "vytrig/vytserver/runtypes/test_run.h"

namespace vytrig::vytserver::runtypes {

// The record the reporters take; the callback operations decode into it.
using junitreporter::types::JUnitErrorMessage;
using junitreporter::types::JUnitFailureMessage;
using junitreporter::types::JUnitSkippedMessage;
using junitreporter::types::TestResult;

// One test case the suite reporter already holds for a group.
struct ReportedCase {
  std::string Name;
  bool Skipped = false;
};

class ResultCollector {
 public:
  virtual ~ResultCollector() = default;
  // A copy, taken under the suite reporter's lock, of the cases of the group
  // in their order; absent when the reporter holds no such group.
  virtual std::optional<std::vector<ReportedCase>> ReportedCases(const std::string& groupId) const = 0;
  // Hands a checked and filled-in result to the test-level reporter.
  virtual base::Status SendResult(TestRun& run, const TestResult& result) = 0;
};

}  // namespace vytrig::vytserver::runtypes
