#include "vytrig/vytserver/suiteresults/suite_results.h"

#include "vytrig/suitereporter/suite_reporter.h"
#include "vytrig/testrun/testrun.h"

namespace vytrig::vytserver::suiteresults {

std::optional<std::vector<runtypes::ReportedCase>> SuiteResults::ReportedCases(const std::string& groupId) const {
  auto reporter = suitereporter::Get();
  if (!reporter) return std::nullopt;
  auto group = reporter->GetJUnitGroupResult(groupId);
  if (!group) return std::nullopt;
  std::vector<runtypes::ReportedCase> cases;
  for (const auto& c : group->TestCases) cases.push_back({c.Name, c.IsSkipped()});
  return cases;
}

base::Status SuiteResults::SendResult(runtypes::TestRun& run, const runtypes::TestResult& result) {
  return testrun::WithReportRecord(
      run, [&](junitreporter::types::Testrun& record) { return testLevel_->SendResult(record, result); });
}

}  // namespace vytrig::vytserver::suiteresults
