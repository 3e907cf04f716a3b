// The runner's update check before a suite run: asks the update service for
// the latest runner release of the installed suite family, offers to stop
// when a newer one exists, and sends the outcome as a metric. Runs on the
// caller's thread (the prompt reads standard input on a thread of its own);
// a Versionupdatestruct is used by one thread at a time.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/result/result.h"
#include "kez-sdk/kez/credentials/credentials.h"
#include "vytrig/cliutils/cli_util.h"
#include "vytrig/config/config.h"
#include "vytrig/metrics/types/metrics.h"

namespace vytrig::versionupdate {

// How long the user has to answer the prompt.
inline constexpr std::chrono::seconds kPromptTimeout{30};

struct Versionupdatestruct {
  // The console prompt; the run command gives one that reads standard
  // input line by line (cliutils::CliUtil over cliutils::NewLineReader(0)).
  std::shared_ptr<cliutils::CliPromptUserWithinTimeoutInterface> PromptHandle;
  // The update service's base address: buildconfigurations::Config()
  // .CloudBasedTestSuitesApiUri in the runner, a stand-in's in tests.
  std::string VersionCheckEndpoint;

  // Whether the user chose to stop and download a newer runner (the run
  // then ends with exit code 0). `cliInput` is the run command's
  // "--update-vyt" answer, already lowered and checked as "y" or "n", or
  // empty. Finds the suite family under config.TestPath, gets the cloud
  // credentials of config's "auth" and asks the update service; any failure
  // there answers false (the service's only at debug level, nothing
  // printed). Once the service has answered, sends the ping
  // "vyt_version_update_status" through `metrics` whatever the comparison
  // gave. Blocks for at most the service's time limits plus the prompt's 30
  // seconds.
  bool ChooseToUpdateVyt(const config::Config& config, metrics::MetricClient& metrics, const std::string& cliInput);

  // The latest runner version the service lists for the suite family.
  base::Result<std::string> GetLatestVytVersion(const std::string& suiteType, const std::string& osType,
                                                kez::credentials::CredentialsPtr credentials);

  // Shows the prompt for 30 seconds; true when the answer, lowered, is "y"
  // (the download links are printed then).
  bool ReadUserInput(const std::string& promptMsg, const std::string& productName, const std::string& vytVersionLink,
                     const std::string& productVersionLink);
};

// The record as the run command uses it: the console prompt over standard
// input and the update service of the build settings.
Versionupdatestruct NewVersionUpdate();

}  // namespace vytrig::versionupdate
