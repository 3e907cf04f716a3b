// The suite reporter: folds every finished test run of one suite run into
// one JUnit document, keeps the product record, and writes the aggregated
// report, the console summary and the signed qualification report.
// All operations may be called from any thread; one lock serialises every
// change. Lock order: a caller's own lock (the test-level reporter's) is
// taken before this one, never while holding it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result/result.h"
#include "vytrig/junitreporter/product.h"
#include "vytrig/junitreporter/types/junit.h"
#include "vytrig/junitreporter/types/run_records.h"
#include "vytrig/logger/logger.h"

namespace vytrig::junitreporter {

// What the suite command passes when a suite run starts.
struct ReportInput {
  std::string ExecutionId;
  std::string ExecTimestamp;
  types::Suite Suite;
  std::string ReportPath;
  types::TimePoint StartTime{};  // not read: the reporter takes its own start time
  types::TimePoint EndTime{};    // not read
  std::optional<types::DevicePool> DevicePool;
  nlohmann::json Userdata;  // the parsed user-data document; null when there is none
  bool QualificationRun = false;
};

// Settings of the surroundings; the defaults are the production ones.
struct ReporterOptions {
  std::function<types::TimePoint()> Now = [] { return types::Clock::now(); };
  // Report-integrity key (64 hex digits) and its identifier; empty: the
  // build-time settings.
  std::string ReportKeyHex;
  std::string ReportKeyId;
  std::string ShortOS = "linux";  // the host's short OS name
  std::string OSName = "linux";   // the OS the runner is built for
  // The account set-up pages the summary points to when the policy is outdated.
  std::string ZlkDocumentationPage = "https://docs.vytrig.invalid/zlk/account-setup";
  std::string QavnDocumentationPage = "https://docs.vytrig.invalid/qavn/account-setup";
  logger::LoggerPtr Logger;  // null: the default logger at the time of each call
  // The plain process log that does not belong to the runner's named loggers.
  std::function<void(const std::string&)> StandardLog;  // null: standard error
};

// The group asked for has no result (it did not run).
inline constexpr base::ErrorCode kNoGroupResult{"no group result"};

class Reporter {
 public:
  virtual ~Reporter() = default;
  // Adds one case that the run's test-case process sent and marks the run as reported.
  virtual base::Status AddJUnitTestResult(types::JUnitTestCaseResult testCase, types::Testrun& run) = 0;
  virtual void AddProductFeature(const std::string& name, const std::string& value, bool isSupported,
                                 bool isRequired, bool isFeatureTested) = 0;
  // Folds one finished run in: its start failure, its sent results, its
  // result file, or a case made from its execution result.
  virtual base::Status AddTestResult(types::Testrun& run) = 0;
  virtual base::Status CreateTullReport(const types::Config& config) = 0;
  virtual base::Status CreateJunitSuiteResultXml() = 0;
  virtual base::Status DeleteIntermediateReports() = 0;
  // Copies taken under the lock, so callers never read records that change.
  virtual types::JUnitTestSuiteResult FinalJunitSuiteResult() = 0;
  // Fails with kNoGroupResult for a group that has no result.
  virtual base::Result<types::JUnitTestGroupResult> GetJUnitGroupResult(const std::string& groupId) = 0;
  virtual junitreporter::Product GetProduct() = 0;
  virtual std::optional<junitreporter::ProductFeatures> GetProductFeatures() = 0;
  virtual std::string ReportSummary() = 0;
};

// Builds the reporter of one suite run; touches no file. The metrics client
// may be null (then no metric is sent and the policy counts as current).
std::shared_ptr<Reporter> NewReporter(ReportInput input, std::shared_ptr<types::MetricClient> metricClient,
                                      ReporterOptions options = {});

}  // namespace vytrig::junitreporter
