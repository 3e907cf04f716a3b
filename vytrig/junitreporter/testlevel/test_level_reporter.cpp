#include "vytrig/junitreporter/testlevel/test_level_reporter.h"

#include "vytrig/suitereporter/suite_reporter.h"

namespace vytrig::junitreporter::testlevel {
namespace {

class TestLevelReport final : public TestLevelReporter {
 public:
  explicit TestLevelReport(logger::LoggerPtr logger) : logger_(std::move(logger)) {}

  base::Status SendResult(types::Testrun& run, const types::TestResult& result) override {
    std::lock_guard g(mux_);
    auto reporter = suitereporter::Get();
    // Results only arrive while a suite runs; say so rather than crash.
    if (!reporter) return base::Fail("no suite is running to take the test result");
    return reporter->AddJUnitTestResult(BuildCase(result), run);
  }

 private:
  logger::LoggerPtr logger_;  // kept for the server's log; nothing is written to it here
  std::mutex mux_;
};

}  // namespace

types::JUnitTestCaseResult BuildCase(const types::TestResult& result) {
  types::JUnitTestCaseResult c;
  c.ClassName = result.TestCategoryName;
  c.Name = result.TestCaseName;
  if (result.Failure) {
    types::JUnitFailureMessage f = *result.Failure;
    if (f.Message.empty()) f.Message = "test case " + result.TestCaseName + " failed";
    c.FailureMessage = std::move(f);
  } else if (result.Skipped) {
    c.Skipped = *result.Skipped;
  } else if (result.Error) {
    c.Error = result.Error->Message.empty() ? "error while running test case " + result.TestCaseName
                                            : result.Error->Message;
  }
  c.Time = result.Duration.value_or(0);
  return c;
}

std::unique_ptr<TestLevelReporter> NewTestLevelReporter(logger::LoggerPtr logger) {
  return std::make_unique<TestLevelReport>(std::move(logger));
}

}  // namespace vytrig::junitreporter::testlevel
