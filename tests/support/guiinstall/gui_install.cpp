#include "tests/support/guiinstall/gui_install.h"

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace karrowind::testing {

namespace fs = std::filesystem;

GuiInstallation::GuiInstallation() {
  fs::copy_file(KARROWIND_GUI_BIN, Root() + "/bin/karrowind-gui");
  fs::create_symlink("vytrig", Root() + "/bin/vytrig_linux_x86-64");
  fs::create_directories(StubDir());
}

GuiInstallation::~GuiInstallation() {
  if (process_) (void)Signal(SIGKILL);
}

void GuiInstallation::InstallZlkSuite(const std::string& caseScript) const {
  const std::string suite = "tests/Zlk_1.0.0/suite/";
  inst_.Write(suite + "suite.json",
              R"({"id": "Zlk_1.0.0", "title": "Zlk", "details": "Browser test suite", "userDataRequired": false})");
  inst_.Write(suite + "test_orchestrator.yaml", "Order:\n  - [basic]\n");
  inst_.Write(suite + "basic/group.json", R"({"id": "basic", "title": "Basic", "details": "x"})");
  inst_.Write(suite + "basic/hello/test.json", R"({"id": "hello", "title": "Hello", "details": "x",
    "execution": {"timeout": 60000, "mac": {"cmd": "./run.sh"}, "linux": {"cmd": "./run.sh"}, "win": {"cmd": "run.bat"}}})");
  std::string script = caseScript.empty() ? "#!/bin/sh\nfor i in 1 2 3; do echo \"hello line $i\"; done\n" : caseScript;
  inst_.Write(suite + "basic/hello/run.sh", script);
  ::chmod((Root() + "/" + suite + "basic/hello/run.sh").c_str(), 0755);
}

void GuiInstallation::UseRunnerScript(const std::string& script) const {
  std::string path = Root() + "/bin/vytrig_linux_x86-64";
  fs::remove(path);
  std::ofstream(path) << script;
  ::chmod(path.c_str(), 0755);
}

void GuiInstallation::WriteStub(const std::string& name, const std::string& script) const {
  std::string path = StubDir() + "/" + name;
  std::ofstream(path) << script;
  ::chmod(path.c_str(), 0755);
}

void GuiInstallation::Add(std::string& to, std::string_view line) {
  std::lock_guard lock(mu_);
  to.append(line);
  to += '\n';
  cv_.notify_all();
}

void GuiInstallation::Start(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  base::process::SpawnOptions o;
  o.Program = Root() + "/bin/karrowind-gui";
  o.Args = args;
  auto e = base::process::CurrentEnvironment();
  e.push_back("PATH=" + StubDir() + ":/usr/bin:/bin");
  e.push_back("TMPDIR=" + inst_.TmpDir());
  e.push_back("VYT_LOOPBACK_METRICS_URL=" + inst_.MetricsService().Url());
  e.push_back("VYT_LOOPBACK_UPDATE_SERVICE_URI=" + inst_.UpdateService().BaseUri());
  e.insert(e.end(), env.begin(), env.end());
  o.Environment = base::process::MergeEnvironment(e);
  o.WorkingDir = inst_.TmpDir();
  o.Stdout.Mode = base::process::OutputMode::Lines;
  o.Stdout.Sink = [this](std::string_view l) { Add(out_, l); };
  o.Stderr.Mode = base::process::OutputMode::Lines;
  o.Stderr.Sink = [this](std::string_view l) { Add(err_, l); };
  {
    std::lock_guard lock(mu_);
    out_.clear();
    err_.clear();
    ended_ = false;
  }
  status_.reset();
  auto p = base::process::Process::Spawn(std::move(o));
  if (!p) throw std::runtime_error(p.error().What());
  process_ = std::move(*p);
}

std::optional<std::uint16_t> GuiInstallation::WaitListening() {
  static const std::regex listening(R"(Listening on http://localhost:(\d+) \.\.\.)");
  std::unique_lock lock(mu_);
  std::smatch m;
  bool found = cv_.wait_for(lock, std::chrono::seconds(60), [&] {
    return std::regex_search(err_, m, listening) || ended_;
  });
  if (!found || !std::regex_search(err_, m, listening)) return std::nullopt;
  return static_cast<std::uint16_t>(std::stoi(m[1]));
}

base::process::ExitStatus GuiInstallation::Signal(int sig) {
  if (!process_) return status_.value_or(base::process::ExitStatus{});
  ::kill(process_->Pid(), sig);
  return Wait();
}

base::process::ExitStatus GuiInstallation::Wait() {
  if (!process_) return status_.value_or(base::process::ExitStatus{});
  status_ = process_->Wait();
  process_.reset();
  std::lock_guard lock(mu_);
  ended_ = true;
  cv_.notify_all();
  return *status_;
}

std::string GuiInstallation::Out() {
  std::lock_guard lock(mu_);
  return out_;
}

std::string GuiInstallation::Err() {
  std::lock_guard lock(mu_);
  return err_;
}

}  // namespace karrowind::testing
