// Turns one result that a test-case process sent through the callback API
// into a JUnit case and adds it, for its run, to the process-wide suite
// reporter. Safe from any thread: one SendResult at a time, and its lock is
// always taken before the suite reporter's.
#pragma once

#include <memory>
#include <mutex>

#include "base/result/result.h"
#include "vytrig/junitreporter/types/junit.h"
#include "vytrig/junitreporter/types/run_records.h"
#include "vytrig/junitreporter/types/test_result.h"
#include "vytrig/logger/logger.h"

namespace vytrig::junitreporter::testlevel {

class TestLevelReporter {
 public:
  virtual ~TestLevelReporter() = default;
  virtual base::Status SendResult(types::Testrun& run, const types::TestResult& result) = 0;
};

// The case a sent result stands for: failure, else skip, else error, else pass.
types::JUnitTestCaseResult BuildCase(const types::TestResult& result);

// One per operation table; the logger is the callback server's file logger.
std::unique_ptr<TestLevelReporter> NewTestLevelReporter(logger::LoggerPtr logger);

}  // namespace vytrig::junitreporter::testlevel
