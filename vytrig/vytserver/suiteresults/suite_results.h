// The callback server's view of the runner's reporters: the cases the
// process-wide suite reporter already holds for a group, and the hand-over
// of a sent result to the test-level reporter for the run it belongs to.
// Safe from any thread; the reporters serialise themselves.
#pragma once

#include <memory>

#include "vytrig/junitreporter/testlevel/test_level_reporter.h"
#include "vytrig/vytserver/runtypes/test_result.h"

namespace vytrig::vytserver::suiteresults {

class SuiteResults : public runtypes::ResultCollector {
 public:
  explicit SuiteResults(std::shared_ptr<junitreporter::testlevel::TestLevelReporter> testLevel)
      : testLevel_(std::move(testLevel)) {}
  std::optional<std::vector<runtypes::ReportedCase>> ReportedCases(const std::string& groupId) const override;
  // The run must be a Testrun; its verdict fields take what the reporter set.
  base::Status SendResult(runtypes::TestRun& run, const runtypes::TestResult& result) override;

 private:
  std::shared_ptr<junitreporter::testlevel::TestLevelReporter> testLevel_;
};

}  // namespace vytrig::vytserver::suiteresults
