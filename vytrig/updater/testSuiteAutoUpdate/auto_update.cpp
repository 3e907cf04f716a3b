#include "vytrig/updater/testSuiteAutoUpdate/auto_update.h"

#include <fmt/format.h>

#include "build_settings.h"
#include "vytrig/logger/logger.h"
#include "vytrig/metrics/dimensions.h"
#include "vytrig/updater/testSuiteAutoUpdate/suite_kind.h"

namespace vytrig::testSuiteAutoUpdate {
namespace {

const char* ProductName(SuiteKind kind) {
  switch (kind) {
    case SuiteKind::Qavn:
    case SuiteKind::Qavn2: return "Thornmoss";
    case SuiteKind::Zlk: return "Zelkos";
    case SuiteKind::None: break;
  }
  return "";
}

// The question about the newer suite, by whether it is installed already
// and whether the current one has critical issues.
std::string PromptText(const std::string& latest, const std::string& current, bool installed, bool critical,
                       SuiteKind kind) {
  const std::string notice = fmt::format(
      "\nUpdated test suite version \"{}\" is avaible. We recommend using latest test suite version\n", latest);
  std::string prompt;
  if (!installed && critical) {
    prompt = fmt::format("{} The current test suite you are trying to use has critical issues, please upgrade to "
                         "continue execution, Would you like to download it? (y/n) ",
                         notice);
  } else if (!installed) {
    prompt = fmt::format("{} Would you like to download it? (y/n)\n (\"y\" to download \"{}\", \"n\" to continue "
                         "using version {})",
                         notice, latest, current);
  } else if (critical) {
    prompt = fmt::format("{} The current test suite you are trying to use has critical issues, would you like to "
                         "continue execution with the new version? (y/n) ",
                         notice);
  } else {
    prompt = fmt::format("{} Would you like to continue execution with the new version? (y/n) \n (\"y\" to use latest "
                         "version \"{}\", \"n\" to continue using old version {})",
                         notice, latest, current);
  }
  if (kind != SuiteKind::Zlk) return prompt;
  return fmt::format(
      "\n {} {} {} {} {}", prompt, "Warning: UI execution will be unsupported if you choose to update test suite "
                                   "automatically.",
      "To execute with UI please manually download the most recent version of Qorin Vytrig which will include most "
      "recent test suite and the UI.",
      "The link to download manually is", build_settings::kZelkosReleasesUrl);
}

void RecordSuite(exectestsuiteversiondb::ExecTestSuiteVersionInterface* record, const std::string& suite) {
  if (!record) return;
  if (auto st = record->WriteTestSuiteVersion(suite); !st) {
    logger::Default()->Info(fmt::format("could not write test suite version, failed with error:{}", st.error().What()));
  }
}

}  // namespace

base::Result<TestSuiteUpdateReturn> TestSuiteAutoUpdate::Upgrade(const TestSuiteUpdateInfo& info,
                                                                const config::Config& conf,
                                                                suite::SuiteManager& suiteManager,
                                                                executor::Executor& executor,
                                                                DownloadTestSuiteInterface* download) {
  auto log = logger::Default();
  TestSuiteUpdateReturn result;
  const std::string currentRunTestSuite = info.SuiteID + "_" + info.SuiteVersion;
  std::string latestTestSuite = currentRunTestSuite;
  const SuiteKind kind = SuiteKindOf(info.SuiteID);

  std::string previousRunTestSuite = currentRunTestSuite;
  auto previous = TestSuiteVersionRunContext ? TestSuiteVersionRunContext->StatPreviousTestSuiteVersion()
                                             : base::Result<std::string>(base::Fail("no record of the suite run last"));
  if (previous) {
    previousRunTestSuite = *previous;
  } else {
    RecordSuite(TestSuiteVersionRunContext.get(), currentRunTestSuite);
  }
  const std::string runnerVersion = conf.Version ? conf.Version->Text() : "";

  bool mergeConfigFileWithTemplate = false;
  bool canExecuteAutoTestSuiteUpdate = false;
  bool testSuiteIsSupported = false;
  bool suiteUpdated = false;
  updater::ConfigFileData currentTestSuiteConfig, newTemplates;
  updater::LatestVytInfo answer;

  std::string productVersion;
  auto product = ProductVersionHandle ? ProductVersionHandle->GetProductVersion(info.SuiteID, info.SuiteVersion,
                                                                                  info.PoolID, info.UserDataFileName, conf)
                                      : base::Result<std::string>(base::Fail(kNotSupported, kProductNotSupported));
  if (!product) {
    if (!product.error().Is(kNotSupported)) {
      log->Warn(fmt::format("Failed to get version of {} with error {}", ProductName(kind), product.error().What()));
      log->Warn("Vytrig is not able to check for any latest Vyt test suites");
    }
  } else {
    productVersion = *product;
    log->Info(fmt::format("Using product version \"{}\"", productVersion));
    log->Info("Vyt test suite auto-update is supported for this test suite, checking for updates.");
    auto latest = UpdaterUtilHandle->GetLatestVytInfo(runnerVersion, productVersion, info.SuiteID, info.SuiteVersion,
                                                      conf);
    if (!latest) {
      log->Info("Unable to auto-update, connection failed. Resuming execution ...");
    } else {
      answer = std::move(*latest);
      currentTestSuiteConfig = answer.CurrentTestSuite.Config;
      // An answer that names no latest version names no newer suite.
      if (!answer.LatestTestSuite.TestSuiteVersionNumber.empty()) latestTestSuite = answer.LatestTestSuite.Version;
      canExecuteAutoTestSuiteUpdate = true;
      testSuiteIsSupported = answer.CurrentTestSuite.Supported;
    }
  }

  if (latestTestSuite == currentRunTestSuite) {
    if (canExecuteAutoTestSuiteUpdate && previousRunTestSuite != currentRunTestSuite) {
      mergeConfigFileWithTemplate = true;
      newTemplates = currentTestSuiteConfig;
    }
  } else {
    if (!download) return base::Fail("the test suite update question cannot be asked: no console prompt was given");
    const bool installed = static_cast<bool>(
        suiteManager.SearchSuites(info.SuiteID, answer.LatestTestSuite.TestSuiteVersionNumber));
    TestSuiteDownloadConfig t;
    t.CurrentTestSuite = &currentRunTestSuite;
    t.LatestTestSuite = &latestTestSuite;
    t.LatestVytInfo = answer;
    t.LatestTestSuiteExists = installed;
    t.TestSuiteUpdaterHandle = UpdaterUtilHandle;
    const std::string prompt = PromptText(latestTestSuite, currentRunTestSuite, installed,
                                          answer.CurrentTestSuite.HasCriticalIssue, kind);
    if (auto st = download->PromptUserAndDownloadTestSuite(prompt, mergeConfigFileWithTemplate,
                                                           result.QualificationRun, t, info.SuiteID);
        !st) {
      return base::Fail(st.error());
    }
    if (mergeConfigFileWithTemplate) {
      suiteUpdated = true;
      // The configuration files were made for that suite already.
      if (previousRunTestSuite == latestTestSuite) mergeConfigFileWithTemplate = false;
      newTemplates = answer.LatestTestSuite.Config;
    } else if (previousRunTestSuite != currentRunTestSuite) {
      mergeConfigFileWithTemplate = true;
      newTemplates = currentTestSuiteConfig;
    }
  }

  if (mergeConfigFileWithTemplate) {
    const std::string device = conf.ConfigFiles ? conf.ConfigFiles->Device : "";
    if (auto st = UpdaterUtilHandle->GenerateNewConfigFiles(newTemplates, currentTestSuiteConfig, previousRunTestSuite,
                                                            info.UserDataFileName, device);
        !st) {
      // The templates written for the user to fill belong to the new suite.
      if (updater::TemplatesWereWritten(st.error())) RecordSuite(TestSuiteVersionRunContext.get(), latestTestSuite);
      return base::Fail(st.error());
    }
    if (auto st = UpdaterUtilHandle->ReloadConfigFiles(); !st) return base::Fail(st.error());
  }

  RecordSuite(TestSuiteVersionRunContext.get(), latestTestSuite);
  const size_t underscore = latestTestSuite.find('_');
  result.SuiteID = latestTestSuite.substr(0, underscore);
  if (underscore != std::string::npos) {
    const size_t next = latestTestSuite.find('_', underscore + 1);
    result.SuiteVersion = latestTestSuite.substr(underscore + 1, next == std::string::npos ? next : next - underscore - 1);
  }
  log->Info(fmt::format("Using test suite \"{}\" for execution", latestTestSuite));

  if (auto m = executor.Metrics()) {
    m->CollectMetric(metrics::NewPingMetric(
        "test_suite_update_status",
        metrics::DimensionMap{{metrics::PRODUCT_VERSION_DIMENSION_NAME, productVersion},
                              {metrics::SUITE_ID_DIMENSION_NAME, result.SuiteID},
                              {metrics::SUITE_VERSION_DIMENSION_NAME, result.SuiteVersion},
                              {metrics::SUITE_LATEST_VERSION_DIMENSION_NAME, latestTestSuite},
                              {metrics::VYT_VERSION_DIMENSION_NAME, runnerVersion},
                              {metrics::IS_SUITE_UPDATED, suiteUpdated},
                              {metrics::IS_SUITE_SUPPORTED, testSuiteIsSupported}}));
  }
  return result;
}

std::shared_ptr<TestSuiteAutoUpdate> NewTestSuiteAutoUpdate(
    std::shared_ptr<exectestsuiteversiondb::ExecTestSuiteVersionInterface> versions) {
  auto u = std::make_shared<TestSuiteAutoUpdate>();
  u->UpdaterUtilHandle = std::make_shared<updater::TestSuiteUpdaterUtils>(updater::NewDefaultHttpClient());
  u->ProductVersionHandle = std::make_shared<ProductVersion>();
  u->TestSuiteVersionRunContext = std::move(versions);
  return u;
}

}  // namespace vytrig::testSuiteAutoUpdate
