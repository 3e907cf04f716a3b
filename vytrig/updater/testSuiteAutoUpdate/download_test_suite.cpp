#include "vytrig/updater/testSuiteAutoUpdate/download_test_suite.h"

#include <fmt/format.h>

#include "base/strings/strings.h"
#include "build_settings.h"
#include "vytrig/cliutils/stdin_relay.h"
#include "vytrig/logger/logger.h"
#include "vytrig/updater/testSuiteAutoUpdate/suite_kind.h"

namespace vytrig::testSuiteAutoUpdate {
namespace {

const char* TroubleshootingLink(SuiteKind kind) {
  switch (kind) {
    case SuiteKind::Zlk: return build_settings::kZlkTroubleshootingUrl;
    case SuiteKind::Qavn: return build_settings::kQavnTroubleshootingUrl;
    case SuiteKind::Qavn2: return build_settings::kQavn2TroubleshootingUrl;
    case SuiteKind::None: break;
  }
  return nullptr;
}

// The current suite stays the one to run.
base::Status KeepCurrentSuite(bool& qualificationRun, TestSuiteDownloadConfig& t, const std::string& suiteID) {
  auto log = logger::Default();
  const auto& current = t.LatestVytInfo.CurrentTestSuite;
  if (current.HasCriticalIssue) {
    const std::string text =
        "we do not recommend executing the selected test suite as it has critical issues. Stopping execution. Please "
        "use latest test suite version";
    log->Error(text);
    return base::Fail(text);
  }
  if (!current.Supported) {
    log->Warn("Selected combination of test suite version, product version, and Vyt version cannot be used for device "
              "qualification");
    if (const char* link = TroubleshootingLink(SuiteKindOf(suiteID))) {
      log->Warn(fmt::format("Please refer to ({}) for supported Vyt / test suite / product versions", link));
    }
    log->Warn("********* Execution will continue, but, qualification report will not be generated *********");
    qualificationRun = false;
  }
  *t.LatestTestSuite = *t.CurrentTestSuite;
  return {};
}

}  // namespace

base::Result<std::string> DownloadTestSuite::PromptUserForResponse(const std::string& promptMsg) {
  if (!PromptHandle) return base::Fail("no console prompt is available");
  auto answer = PromptHandle->PromptUserToRespondWithinTimeout(promptMsg, kUpdatePromptTimeout, PipConnectedToStdIn);
  if (!answer) {
    if (answer.error().Is(cliutils::kNoResponse)) return std::string("n");
    return base::Fail(answer.error());
  }
  return answer;
}

base::Status DownloadTestSuite::PromptUserAndDownloadTestSuite(const std::string& promptMsg,
                                                               bool& mergeConfigFileWithTemplate,
                                                               bool& qualificationRun, TestSuiteDownloadConfig& t,
                                                               const std::string& suiteID) {
  auto log = logger::Default();
  std::string answer;
  if (!TestSuiteUpdate.empty()) {
    log->Info(promptMsg + "\n");
    log->Info(fmt::format("Using the forced response \"{}\" set via CLI input", TestSuiteUpdate));
    t.NumTryToGetUserInput = 1;
    answer = TestSuiteUpdate;
  } else {
    auto typed = PromptUserForResponse(promptMsg);
    if (!typed) return base::Fail(typed.error());
    answer = *typed;
  }

  for (int i = 1; i <= t.NumTryToGetUserInput; ++i) {
    const std::string lower = base::strings::AsciiLower(answer);
    if (lower == "n") return KeepCurrentSuite(qualificationRun, t, suiteID);
    if (lower == "y") {
      if (!t.LatestTestSuiteExists) {
        auto downloaded = t.TestSuiteUpdaterHandle->DownloadTestSuite(
            *t.LatestTestSuite, t.LatestVytInfo.LatestTestSuite.DownloadUri);
        if (!downloaded) {
          log->Info(fmt::format("Failed to auto-update with error: {}", downloaded.error().What()));
          if (!t.RetryDownload) return downloaded;
          t.RetryDownload = false;
          return PromptUserAndDownloadTestSuite("Would you like to retry (y/n)?", mergeConfigFileWithTemplate,
                                                qualificationRun, t, suiteID);
        }
      }
      qualificationRun = true;
      mergeConfigFileWithTemplate = true;
      return {};
    }
    if (i == t.NumTryToGetUserInput) {
      return base::Fail(fmt::format("the choice made (input provided \"{}\") is not valid, halting run", answer));
    }
    auto next =
        PromptUserForResponse(fmt::format("the choice made (input provided \"{}\") is not valid, please select (y/n)", answer));
    if (!next) return base::Fail(next.error());
    answer = *next;
  }
  // Only reached with no tries at all.
  return base::Fail(fmt::format("the choice made (input provided \"{}\") is not valid, halting run", answer));
}

DownloadTestSuite NewDownloadTestSuite(std::string answerInAdvance, int pipeConnectedToStdIn) {
  DownloadTestSuite d;
  d.PromptHandle = std::make_shared<cliutils::CliUtil>(cliutils::NewLineReader(0, cliutils::kMaxLineBytes));
  d.TestSuiteUpdate = std::move(answerInAdvance);
  d.PipConnectedToStdIn = pipeConnectedToStdIn;
  return d;
}

}  // namespace vytrig::testSuiteAutoUpdate
