// A throw-away installation with karrowind-gui beside the runner, and the
// GUI started on it as a user starts it: a process of its own whose
// console lines are collected, talking to loopback stand-ins of the
// metrics and update services. The GUI is stopped (and waited for) when
// the object goes away. Methods are called from the test's thread.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/process/process.h"
#include "tests/support/runnerinstall/installation.h"

namespace karrowind::testing {

class GuiInstallation {
 public:
  GuiInstallation();
  ~GuiInstallation();

  vytrig::testing::Installation& Inst() { return inst_; }
  std::string Root() const { return inst_.Root(); }
  // A suite folder tests/Zlk_1.0.0 whose test cases print a few lines
  // each and pass (the suite needs no user data).
  void InstallZlkSuite(const std::string& caseScript = "") const;
  // Replaces the runner's installed name by a script.
  void UseRunnerScript(const std::string& script) const;
  // A folder for stub programs; first on the GUI's PATH.
  std::string StubDir() const { return inst_.TmpDir() + "/stubs"; }
  void WriteStub(const std::string& name, const std::string& script) const;

  // Starts the GUI with these arguments (and PATH = stubs and the system's).
  void Start(const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {});
  // Waits until the GUI printed "Listening on http://localhost:<port>" and
  // answers the port, or nothing once it has ended first.
  std::optional<std::uint16_t> WaitListening();
  // Sends a signal to the GUI and waits for its end.
  base::process::ExitStatus Signal(int sig);
  base::process::ExitStatus Wait();
  bool Running() const { return process_ != nullptr; }
  pid_t Pid() const { return process_ ? process_->Pid() : -1; }
  std::string Out();
  std::string Err();

 private:
  void Add(std::string& to, std::string_view line);

  vytrig::testing::Installation inst_;
  std::unique_ptr<base::process::Process> process_;
  std::optional<base::process::ExitStatus> status_;
  std::mutex mu_;  // guards out_ and err_
  std::condition_variable cv_;
  std::string out_, err_;
  bool ended_ = false;
};

}  // namespace karrowind::testing
