// The one implementation of Reporter. Internal to the package: callers use
// NewReporter. Every member below `lock_` is guarded by it; helpers named
// *Locked expect the caller to hold it and take no lock of their own.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "vytrig/junitreporter/reporter.h"

namespace vytrig::junitreporter::detail {

class FinalSuiteResult final : public Reporter {
 public:
  FinalSuiteResult(ReportInput input, std::shared_ptr<types::MetricClient> metricClient, ReporterOptions options);

  base::Status AddJUnitTestResult(types::JUnitTestCaseResult testCase, types::Testrun& run) override;
  void AddProductFeature(const std::string& name, const std::string& value, bool isSupported, bool isRequired,
                         bool isFeatureTested) override;
  base::Status AddTestResult(types::Testrun& run) override;
  base::Status CreateTullReport(const types::Config& config) override;
  base::Status CreateJunitSuiteResultXml() override;
  base::Status DeleteIntermediateReports() override;
  types::JUnitTestSuiteResult FinalJunitSuiteResult() override;
  base::Result<types::JUnitTestGroupResult> GetJUnitGroupResult(const std::string& groupId) override;
  junitreporter::Product GetProduct() override;
  std::optional<junitreporter::ProductFeatures> GetProductFeatures() override;
  std::string ReportSummary() override;

  int64_t Time();

 private:
  using Cases = std::vector<types::JUnitTestCaseResult>;

  logger::LoggerPtr Log() const;
  base::Status AddFromArtifactsLocked(types::Testrun& run);
  void FallbackLocked(types::Testrun& run);
  void SuiteTotalsLocked(const Cases& cases, int64_t disabled, const std::string& groupError);
  void GroupMergeLocked(Cases cases, const types::Testrun& run, const std::string& groupError, int64_t disabled);
  void TestCaseMetricsLocked(const Cases& cases, const types::Testrun& run);
  void ReadProductVersionLocked(const types::Testrun& run);
  void SuiteRunStatusMetric(const std::optional<junitreporter::ProductFeatures>& features);
  void Collect(types::Metric metric);

  const ReportInput data_;
  const std::string path_;  // <ReportPath>/<ExecTimestamp>/<suiteId>_Report.xml
  const std::shared_ptr<types::MetricClient> metricClient_;
  const ReporterOptions options_;

  std::mutex lock_;
  std::unordered_map<std::string, size_t> groupResultsMap_;  // group id -> index in Groups
  types::JUnitTestSuiteResult finalJunitSuiteResult_;
  junitreporter::Product product_;
};

}  // namespace vytrig::junitreporter::detail
