// CreateTullReport: gathers the reporter's records and writes the signed
// qualification report of a qualification run.
#include <fmt/format.h>

#include "build_settings.h"
#include "vytrig/junitreporter/file_helpers.h"
#include "vytrig/junitreporter/suite_reporter.h"
#include "vytrig/junitreporter/tull_report.h"
#include "vytrig/vytutils/folder_checksum.h"

namespace vytrig::junitreporter::detail {

using logger::F;

base::Status FinalSuiteResult::CreateTullReport(const types::Config& config) {
  TullReportData d;
  {
    std::lock_guard g(lock_);
    d.JUnitResult = finalJunitSuiteResult_;
    d.Product = product_;
  }
  SuiteRunStatusMetric(d.Product.ProductFeatures);
  auto log = Log();
  const std::string keyName = fmt::format("{}_{}_{}", data_.Suite.Id, options_.ShortOS, data_.Suite.Version);
  log->Debug("Generating the checksum for Suite");
  std::string fileList;
  auto sum = vytutils::CalculateFolderChecksum(data_.Suite.AbsPath, &fileList);
  std::string checksum = sum ? sum->Checksum : "";
  if (sum) fileList = sum->FileList;
  log->Debug(fmt::format("CheckSumValue {}\n", checksum));
  log->Debug(fmt::format("ChecksumKeyName {}\n", keyName));
  log->Debug(fmt::format("testSuiteFileChecksumList {}\n", fileList));
  types::Metric m{"testsuite_checksum_generation", types::MetricType::Ping, 0, {}};
  m.Dimensions["suiteId"] = data_.Suite.Id;
  m.Dimensions["suiteVersion"] = data_.Suite.Version;
  if (!sum) {
    log->Warn("Encountered error generating the Testsuite checksum. The Testsuite folder appears to have changed locally.",
              {F("executionId", data_.ExecutionId), F("suiteId", data_.Suite.Id), F("err", sum.error())});
    checksum = "TestSuite Checksum could not be calculated";
    m.Dimensions["testsuite_checksum"] = checksum;
    m.Dimensions["testsuite_filelist_checksum"] = fileList;
    m.Dimensions["isTestcase"] = false;
    m.Dimensions["isSuccess"] = false;
    m.Dimensions["error"] = sum.error().What();
  } else {
    m.Dimensions["testsuite_checksum"] = checksum;
    m.Dimensions["testsuite_filelist_checksum"] = fileList;
    m.Dimensions["isTestcase"] = false;
    m.Dimensions["isSuccess"] = true;
  }
  Collect(std::move(m));

  d.StartTime = d.JUnitResult.InitTime;
  d.EndTime = options_.Now();
  d.Pool = data_.DevicePool;
  d.Suite = data_.Suite;
  d.ExecutionId = data_.ExecutionId;
  d.BuildVersion = config.BuildVersion;
  d.UserData = data_.Userdata;
  d.OSName = options_.OSName;
  d.QualificationSuite = {keyName, checksum};

  TullLogs logs{log, options_.StandardLog};
  const std::string keyId = options_.ReportKeyId.empty() ? build_settings::kReportIntegrityKeyId : options_.ReportKeyId;
  const std::string keyHex = options_.ReportKeyHex.empty() ? build_settings::kReportIntegrityKey : options_.ReportKeyHex;
  auto report = NewTullReport(d, keyId, logs);
  if (!report) {
    log->Error("unable to generate Tull Report",
               {F("executionId", data_.ExecutionId), F("suiteId", data_.Suite.Id), F("err", report.error())});
    return base::Fail(report.error());
  }
  const std::string file = JoinPath({config.ReportPath, data_.ExecTimestamp, "kezqorinvytrig_report.xml"});
  if (auto s = WriteReport(*report, file, keyHex, logs); !s) {
    log->Error("unable to write Tull report",
               {F("executionId", data_.ExecutionId), F("suiteId", data_.Suite.Id), F("err", s.error())});
    return s;
  }
  return {};
}

}  // namespace vytrig::junitreporter::detail
