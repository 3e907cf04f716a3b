// The console question whether to use a newer test suite (answered there or
// in advance on the command line) and what follows: the current suite stays,
// with warnings or an error when it may not qualify, or the newer one is
// downloaded and installed, with one retry question when that fails. A
// DownloadTestSuite is used by one thread at a time.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/result/result.h"
#include "vytrig/cliutils/cli_util.h"
#include "vytrig/updater/updater.h"

namespace vytrig::testSuiteAutoUpdate {

// How long the user has to answer.
inline constexpr std::chrono::seconds kUpdatePromptTimeout{30};

// One question about a newer suite, shared with its retry question.
struct TestSuiteDownloadConfig {
  bool RetryDownload = true;     // one more download attempt may be offered
  int NumTryToGetUserInput = 3;  // answers accepted before giving up
  const std::string* CurrentTestSuite = nullptr;  // "<id>_<version>" requested
  std::string* LatestTestSuite = nullptr;         // the suite that will run; rewritten here
  updater::LatestVytInfo LatestVytInfo;           // the update service's answer
  bool LatestTestSuiteExists = false;             // the newer suite is installed already
  std::shared_ptr<updater::TestSuiteUpdateUtilsInterface> TestSuiteUpdaterHandle;
};

class DownloadTestSuiteInterface {
 public:
  virtual ~DownloadTestSuiteInterface() = default;
  // Takes the y/n answer and acts on it. Sets mergeConfigFileWithTemplate
  // when the newer suite was chosen and is installed; writes
  // qualificationRun; points t.LatestTestSuite back at the current suite
  // when that one stays.
  virtual base::Status PromptUserAndDownloadTestSuite(const std::string& promptMsg, bool& mergeConfigFileWithTemplate,
                                                      bool& qualificationRun, TestSuiteDownloadConfig& t,
                                                      const std::string& suiteID) = 0;
  // The line typed within the time limit, as typed; "n" when nobody answered.
  virtual base::Result<std::string> PromptUserForResponse(const std::string& promptMsg) = 0;
};

class DownloadTestSuite : public DownloadTestSuiteInterface {
 public:
  base::Status PromptUserAndDownloadTestSuite(const std::string& promptMsg, bool& mergeConfigFileWithTemplate,
                                              bool& qualificationRun, TestSuiteDownloadConfig& t,
                                              const std::string& suiteID) override;
  base::Result<std::string> PromptUserForResponse(const std::string& promptMsg) override;

  std::shared_ptr<cliutils::CliPromptUserWithinTimeoutInterface> PromptHandle;
  std::string TestSuiteUpdate;   // "y", "n", or empty: the "--upgrade-test-suite" answer
  int PipConnectedToStdIn = -1;  // the write end of the standard-input relay
};

// The run-suite command's handle: the console prompt over the relayed
// standard input.
DownloadTestSuite NewDownloadTestSuite(std::string answerInAdvance, int pipeConnectedToStdIn);

}  // namespace vytrig::testSuiteAutoUpdate
