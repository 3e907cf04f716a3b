#include "tests/support/runnerinstall/installation.h"

#include <fcntl.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include <pugixml.hpp>

namespace vytrig::testing {

namespace fs = std::filesystem;

Installation::Installation()
    : metrics_(std::make_unique<tests::support::servicestandins::MetricsService>()),
      updates_(std::make_unique<tests::support::servicestandins::UpdateService>()) {
  fs::create_directories(Root() + "/bin");
  fs::create_directories(Root() + "/tests");
  fs::create_directories(TmpDir());
  fs::copy_file(VYTRIG_BIN, Bin());
  WriteConfig(kDefaultConfig);
}

void Installation::WriteConfig(const std::string& content) const { Write("configs/config.json", content); }

void Installation::Write(const std::string& rel, const std::string& content) const {
  tmp_.Write("install/" + rel, content);
}

std::vector<std::string> Installation::RunFolders() const {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(Root() + "/results", ec)) out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string Installation::OnlyRunFolder() const {
  auto runs = RunFolders();
  return runs.size() == 1 ? runs[0] : "";
}

namespace {

std::string ReadAll(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

pid_t Spawn(const Installation& inst, const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env, int outFd, int errFd) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(devnull, 0);
    if (outFd >= 0) ::dup2(outFd, 1);
    if (errFd >= 0) ::dup2(errFd, 2);
    std::string root = inst.Root(), bin = program;
    if (::chdir(root.c_str()) != 0) ::_exit(126);
    ::setenv("TMPDIR", inst.TmpDir().c_str(), 1);
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv{bin.data()};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

}  // namespace

std::vector<std::string> Installation::Environment(const std::vector<std::string>& env) const {
  std::vector<std::string> out{"VYT_LOOPBACK_METRICS_URL=" + metrics_->Url(),
                               "VYT_LOOPBACK_UPDATE_SERVICE_URI=" + updates_->BaseUri()};
  out.insert(out.end(), env.begin(), env.end());
  return out;
}

RunResult Installation::Run(const std::vector<std::string>& args, const std::vector<std::string>& env) const {
  return RunWith(Bin(), args, Environment(env));
}

RunResult Installation::RunProgram(const std::string& path, const std::vector<std::string>& args) const {
  return RunWith(path, args, Environment({}));
}

RunResult Installation::RunWith(const std::string& program, const std::vector<std::string>& args,
                                const std::vector<std::string>& env) const {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  pid_t pid = Spawn(*this, program, args, env, out[1], err[1]);
  ::close(out[1]);
  ::close(err[1]);
  RunResult r;
  std::thread errReader([&] { r.err = ReadAll(err[0]); });
  r.out = ReadAll(out[0]);
  errReader.join();
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

pid_t Installation::Start(const std::vector<std::string>& args, const std::string& outputFile) const {
  int out = outputFile.empty() ? ::open("/dev/null", O_WRONLY)
                               : ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = Spawn(*this, Bin(), args, Environment({}), out, out);
  ::close(out);
  return pid;
}

AggregatedReport ReadAggregatedReport(const std::string& out) {
  AggregatedReport report;
  const std::string marker = "Path to Aggregated JUnit Report: ";
  auto at = out.find(marker);
  if (at == std::string::npos) return report;
  report.path = out.substr(at + marker.size(), out.find('\n', at) - at - marker.size());
  pugi::xml_document doc;
  report.parsed = static_cast<bool>(doc.load_file(report.path.c_str()));
  auto suites = doc.child("testsuites");
  report.tests = suites.attribute("tests").value();
  report.failures = suites.attribute("failures").value();
  for (auto g : suites.children("testsuite")) report.groups.push_back(g.attribute("name").value());
  return report;
}

}  // namespace vytrig::testing
