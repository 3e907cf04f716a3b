// The console summary of a suite run.
#include <map>

#include <fmt/format.h>

#include "vytrig/junitreporter/file_helpers.h"
#include "vytrig/junitreporter/suite_reporter.h"
#include "vytrig/junitreporter/tab_writer.h"

namespace vytrig::junitreporter::detail {
namespace {

std::string GroupVerdict(const types::JUnitTestGroupResult& g) {
  const int64_t f = g.Failures + g.Errors;
  if (f + g.Skipped == 0) return "PASSED";
  if (f > 0) return "FAILED";
  if (g.Tests - g.Skipped > 0) return "PASSED";
  if (g.Skipped == g.Tests) return "SKIPPED";
  return "FAILED";
}

std::string ExecutionTime(int64_t t) {
  const int64_t h = t / 3600, m = (t % 3600) / 60, s = t % 60;
  if (h > 0) return fmt::format("{}h{}m{}s", h, m, s);
  if (m > 0) return fmt::format("{}m{}s", m, s);
  return fmt::format("{}s", s);
}

// The line that names the error, when the reason carries one.
std::string ShownReason(const std::string& reason) {
  const auto at = reason.find("[Error: ");
  if (at == std::string::npos) return reason;
  const auto nl = reason.find('\n', at);
  return reason.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
}

struct Listed {
  std::string Name;
  std::string Reason;
};
using GroupLists = std::vector<std::pair<std::string, std::vector<Listed>>>;  // in group order

void AppendListed(GroupLists& lists, const std::string& group, Listed entry) {
  if (lists.empty() || lists.back().first != group) lists.emplace_back(group, std::vector<Listed>{});
  lists.back().second.push_back(std::move(entry));
}

void WriteListed(std::string& out, const GroupLists& lists) {
  for (const auto& [group, tests] : lists) {
    out += fmt::format("    Group Name: {}\n", group);
    for (const auto& t : tests) {
      out += fmt::format("        Test Name: {}\n", t.Name);
      out += fmt::format("            Reason: {}\n", ShownReason(t.Reason));
    }
  }
}

}  // namespace

std::string FinalSuiteResult::ReportSummary() {
  types::JUnitTestSuiteResult suite;
  Product product;
  {
    std::lock_guard g(lock_);
    suite = finalJunitSuiteResult_;
    product = product_;
  }
  const bool policyOutdated = metricClient_ ? !metricClient_->IsAPIAccessible() : false;

  std::vector<std::pair<std::string, std::string>> mandatory, optional;
  GroupLists failedTests, skippedTests;
  int64_t passed = 0, failed = 0, skipped = 0;
  for (const auto& g : suite.Groups) {
    (g.Optional ? optional : mandatory).emplace_back(g.Name, GroupVerdict(g));
    for (const auto& c : g.TestCases) {
      if (c.IsError()) {
        ++failed;
        AppendListed(failedTests, g.Name, {c.Name, c.Error});
      } else if (c.IsFailure()) {
        ++failed;
        AppendListed(failedTests, g.Name, {c.Name, c.FailureMessage->Message});
      } else if (c.IsSkipped()) {
        ++skipped;
        AppendListed(skippedTests, g.Name, {c.Name, c.Skipped->Message});
      } else {
        ++passed;
      }
    }
  }

  const std::string hyphens(34, '-');
  std::string out = "\n========== Test Summary ==========\n";
  out += fmt::format("Execution Time: \t{}\n", ExecutionTime(suite.Time));
  out += fmt::format("Tests Completed: \t{}\n", passed + failed + skipped);
  out += fmt::format("Tests Passed: \t{}\n", passed);
  out += fmt::format("Tests Failed: \t{}\n", failed);
  out += fmt::format("Tests Skipped: \t{}\n", skipped);
  out += hyphens + "\nTest Groups:\n";
  for (const auto& [name, verdict] : mandatory) out += fmt::format("    {}: \t{}\n", name, verdict);
  if (!optional.empty()) {
    out += "Optional Test Groups:\n";
    for (const auto& [name, verdict] : optional) out += fmt::format("    {}: \t{}\n", name, verdict);
  }
  if (failed > 0) {
    out += hyphens + "\nFailed Tests:\n";
    WriteListed(out, failedTests);
  }
  // A pool without devices cannot be a container pool, so its skips are listed.
  const bool containerPool = data_.DevicePool && !data_.DevicePool->Devices.empty() &&
                             data_.DevicePool->Devices.front().Protocol == "docker";
  if (skipped > 0 && !containerPool) {
    out += hyphens + "\nSkipped Tests:\n";
    WriteListed(out, skippedTests);
  }
  out += hyphens + "\n";
  const std::string base = JoinPath({data_.ReportPath, data_.ExecTimestamp});
  if (data_.QualificationRun)
    out += fmt::format("Path to Kez Qorin Vytrig Report: {}\n", JoinPath({base, "kezqorinvytrig_report.xml"}));
  out += fmt::format("Path to Test Execution Logs: {}\n", JoinPath({base, "logs"}));
  out += fmt::format("Path to Aggregated JUnit Report: {}\n", JoinPath({base, data_.Suite.Id + "_Report.xml"}));

  const std::string& id = data_.Suite.Id;
  const bool qavn2 = id.find("Qavn2") != std::string::npos;
  const bool qavn = !qavn2 && id.find("Qavn") != std::string::npos;
  const bool zlk = !qavn2 && !qavn && id.find("Zlk") != std::string::npos;
  if (policyOutdated && (qavn || zlk)) {
    out += "------------ WARNING! ------------\n";
    if (qavn)
      out += fmt::format(
          "Your Grel policy template is not the latest. We suggest you to update the Grel policy template: {}. "
          "Please go to above page and follow the instructions to update the template.\n",
          options_.QavnDocumentationPage);
    else
      out += fmt::format(
          "Your Grel policy template is not the latest. We suggest you to update the Grel policy template: {}. "
          "Please note we will soon mandate all versions of Vyt to use latest template. Please go to above page and "
          "follow the instructions to update the template.\n",
          options_.ZlkDocumentationPage);
  }
  out += std::string(34, '=') + "\n";
  if (!product.LatestVytVersion.empty() && !product.Version.empty() && !product.DownloadUrl.empty())
    out += fmt::format(
        "\nVersion {} of Qorin Vytrig is available for product version {}.\nVisit {} to download the latest version\n",
        product.LatestVytVersion, product.Version, product.DownloadUrl);
  return AlignTabs(out);
}

}  // namespace vytrig::junitreporter::detail
