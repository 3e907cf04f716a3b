// One parsed command of the runner with the process's execution id and
// timestamp, the answers given in advance to prompts, the shutdown queue
// through which its action hands the process its exit code (capacity 1,
// one value per command) and the services its action takes from the
// registry. Owned and run by the main thread.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "base/queue/blocking_queue.h"
#include "base/result/result.h"
#include <nlohmann/json.hpp>

#include "vytrig/command/listeners/cli/parsed_command.h"
#include "vytrig/command/start_suite_command.h"
#include "vytrig/config/config.h"
#include "vytrig/logger/logger.h"
#include "vytrig/persistentDatabase/execTestSuiteVersionDb/exec_test_suite_version_db.h"
#include "vytrig/service/service_manager.h"
#include "vytrig/updater/testSuiteAutoUpdate/auto_update.h"

namespace vytrig::cli {

class Command {
 public:
  // Opens the installation's store ("../internal/db"); a failure is a panic.
  static std::shared_ptr<Command> NewCliCommand(const std::string& executionId, const std::string& execTimestamp,
                                                config::ConfigPtr conf, service::ServiceManager* services);

  // The action of the resolved command.
  base::Status Run();
  base::BlockingQueue<int>& ShutdownNotifier() { return shutdownChan_; }
  logger::Level PreferredStdoutLogLevel() const;

  void SetCmd(std::shared_ptr<ParsedCommand> cmd) { cmd_ = std::move(cmd); }
  const ParsedCommand* Cmd() const { return cmd_.get(); }
  const std::string& ExecutionId() const { return executionId_; }
  const std::string& ExecTimestamp() const { return execTimestamp_; }

  // Where the actions print their results (standard output by default).
  void SetOutput(std::ostream* out) { out_ = out; }

  // The run-suite options as one suite command; needs the suite repository
  // and the device manager to be set.
  base::Result<std::vector<command::StartSuiteCommandPtr>> parseRunSuiteCommand();
  base::Result<nlohmann::json> loadUserdata(const std::string& fileName);
  // Whether the user chose to stop and update the policy template first.
  bool ChooseToUpdateTemplate(const std::string& answer);
  void SetRunServices(std::shared_ptr<suite::SuiteManager> suites, std::shared_ptr<device::Manager> devices) {
    suiteManager_ = std::move(suites);
    deviceManager_ = std::move(devices);
  }
  const std::string& ForceTestSuiteUpdate() const { return forceTestSuiteUpdate_; }
  const std::string& ForceVytUpdate() const { return forceVytUpdate_; }
  const std::string& ForceManagedPolicyUpdate() const { return forceManagedPolicyUpdate_; }

 private:
  Command() : shutdownChan_(1) {}
  void Send(int code) { shutdownChan_.Push(code); }
  base::Status Version();
  base::Status ListSuites();
  base::Status ListGroups();
  base::Status ListTestCases();
  base::Status ListSupportedProducts();
  base::Status RunSuites();
  base::Status DebugTestSuite();
  void reportSDKInformation(const nlohmann::json& userData);
  // The repository, or 1 on the shutdown queue and its error.
  base::Result<std::shared_ptr<suite::SuiteManager>> Repository();
  // The option's value; an empty "suite-id" or "group-id" is filled in by
  // the default rules (which send 1 themselves when they fail).
  base::Result<std::string> GetIdFromFlag(const std::string& name);
  // Prints the listing, or logs, sends 1 and returns the error.
  base::Status Print(base::Result<std::string> text, const logger::Fields& fields);

  std::string executionId_;
  std::string execTimestamp_;
  std::string forceTestSuiteUpdate_, forceVytUpdate_, forceManagedPolicyUpdate_;
  base::BlockingQueue<int> shutdownChan_;
  std::shared_ptr<ParsedCommand> cmd_;
  config::ConfigPtr hostAgentConfig_;
  service::ServiceManager* serviceManager_ = nullptr;
  std::shared_ptr<exectestsuiteversiondb::ExecTestSuiteVersionInterface> testSuiteVersionDb_;
  std::shared_ptr<testSuiteAutoUpdate::TestSuiteAutoUpdateInterface> testSuiteAutoUpdater_;
  std::ostream* out_ = nullptr;

  // Services the run-suite action takes from the registry.
  std::shared_ptr<suite::SuiteManager> suiteManager_;
  std::shared_ptr<device::Manager> deviceManager_;
};

}  // namespace vytrig::cli
