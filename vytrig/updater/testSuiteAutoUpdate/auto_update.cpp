#include "vytrig/updater/testSuiteAutoUpdate/auto_update.h"

#include <fmt/format.h>

#include "vytrig/logger/logger.h"

namespace vytrig::testSuiteAutoUpdate {

base::Result<TestSuiteUpdateReturn> TestSuiteAutoUpdate::Upgrade(const TestSuiteUpdateInfo& info,
                                                                const config::Config& conf, suite::SuiteManager&,
                                                                executor::Executor& executor,
                                                                DownloadTestSuiteInterface*) {
  const std::string current = info.SuiteID + "_" + info.SuiteVersion;
  auto log = logger::Default();
  if (TestSuiteVersionRunContext) {
    if (auto s = TestSuiteVersionRunContext->WriteTestSuiteVersion(current); !s) {
      log->Info(fmt::format("could not write test suite version, failed with error:{}", s.error().What()));
    }
  }
  TestSuiteUpdateReturn out;
  out.SuiteID = info.SuiteID;
  out.SuiteVersion = info.SuiteVersion;
  log->Info(fmt::format("Using test suite \"{}\" for execution", current));

  if (auto m = executor.Metrics()) {
    using metrics::Dim;
    using metrics::Kind;
    std::string runner = conf.Version ? conf.Version->Text() : "";
    m->CollectMetric(metrics::NewPingMetric(
        "test_suite_update_status", metrics::DimensionMap{{Dim("productVersion", Kind::String), std::string()},
                                                          {Dim("suiteId", Kind::String), out.SuiteID},
                                                          {Dim("suiteVersion", Kind::String), out.SuiteVersion},
                                                          {Dim("suiteLatestVersion", Kind::String), current},
                                                          {Dim("vyt_version", Kind::String), runner},
                                                          {Dim("isSuiteUpdated", Kind::Bool), false},
                                                          {Dim("isSuiteSupported", Kind::Bool), false}}));
  }
  return out;
}

}  // namespace vytrig::testSuiteAutoUpdate
