#include "vytrig/executor/executor.h"

#include <signal.h>
#include <string.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <set>

#include <fmt/format.h>

#include "base/exepath/exepath.h"
#include "base/panic/panic.h"
#include "base/process/process.h"
#include "base/strings/strings.h"
#include "base/uuid/uuid.h"
#include "vytrig/executor/deadline.h"
#include "vytrig/logger/logger.h"

namespace vytrig::executor {

using logger::F;
namespace fs = std::filesystem;

namespace detail {

int64_t SoftTimeoutMs(int64_t timeoutMs, double multiplier) {
  return static_cast<int64_t>(static_cast<double>(timeoutMs) * multiplier);
}

int64_t RoundedSeconds(double seconds) { return static_cast<int64_t>(std::round(seconds)); }

std::string TestLogFilePath(const std::string& reportPath, const std::string& execTimestamp,
                            const std::string& groupId, const std::string& caseId) {
  return (fs::path(reportPath) / execTimestamp / "logs" / (groupId + "__" + caseId + ".log")).string();
}

bool IsNewTestCase(const std::string& testCaseId) {
  static std::mutex testSetMu;
  static std::set<std::string> testSet;
  std::lock_guard lock(testSetMu);
  return testSet.insert(testCaseId).second;
}

}  // namespace detail

namespace {

// The test case ran past its time-out.
constexpr base::ErrorCode kTimedOut{"timed out"};

// What one process run needs, gathered once per Execute.
struct ExecuteParams {
  std::string program;
  std::vector<std::string> args;
  int64_t softMs = 0;
  std::chrono::nanoseconds cleanup{0};
  std::string executionId, suiteId, groupId, testCaseId, deviceId;
  std::string workingDir;
  std::vector<std::string> envVars;
  testrun::Testrun* run = nullptr;
  bool isValidationSuite = false;
  bool multipleDevices = false;
};

std::string Base36(uint64_t v) {
  const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  if (v == 0) return "0";
  std::string s;
  while (v) {
    s.insert(s.begin(), digits[v % 36]);
    v /= 36;
  }
  return s;
}

std::string ReplaceAll(std::string s, const std::string& what) {
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p)) s.erase(p, what.size());
  return s;
}

// The error text of a process that did not end well, in the form the
// runner's logs have always used.
base::Error ExitError(const base::process::ExitStatus& st) {
  if (st.Exited) return base::Error(fmt::format("exit status {}", st.Code));
  std::string name = ::strsignal(st.Signal) ? ::strsignal(st.Signal) : std::to_string(st.Signal);
  if (!name.empty()) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  return base::Error("signal: " + name);
}

std::string ResolveProgram(const std::string& cmd) {
  if (cmd.find('/') != std::string::npos) return cmd;
  if (auto found = base::process::FindExecutable(cmd)) return *found;
  return cmd;
}

class ExecutorImpl : public Executor {
 public:
  ExecutorImpl(metrics::MetricClientPtr m, ExecutorOptions o)
      : metrics_(m ? std::move(m) : std::make_shared<metrics::NoOpMetrics>()), options_(std::move(o)) {}

  base::Status Execute(testrun::Testrun& run, bool validateVersion) override;
  metrics::MetricClientPtr Metrics() override { return metrics_; }
  void StopExecution() override {
    std::lock_guard lock(mu_);
    status_ = 1;
  }

 private:
  bool IsLocked() {
    std::lock_guard lock(mu_);
    return status_ == 1;
  }
  base::Result<suite::types::TestData> CreateTestData(testrun::Testrun& run, const config::Config& conf);
  base::Result<suite::types::Command> UpdateCommandLineArgs(testrun::Testrun& run, const logger::LoggerPtr& file);
  std::vector<std::string> UpdateCommandLineEnvVars(testrun::Testrun& run);
  base::Status ValidateVersion(const ExecuteParams& p, const std::string& suiteVersion);
  base::Status ExecuteUtil(const ExecuteParams& p);
  metrics::MetricClientPtr metrics_;
  ExecutorOptions options_;
  std::mutex mu_;
  int64_t status_ = 0;
};

base::Status ExecutorImpl::Execute(testrun::Testrun& run, bool validateVersion) {
  auto def = logger::Default();
  auto& tc = *run.TestCaseRecord;
  const std::string execId = run.ExecId;
  auto file = logger::Find("test_manager.log");
  if (!file) file = def;

  base::Result<config::ConfigPtr> conf =
      options_.LoadConfig ? options_.LoadConfig() : config::ProcessLoader().Instance(base::exepath::ExecutableDir());
  if (!conf || !*conf) {
    base::Error err = conf ? base::Error("no configuration") : conf.error();
    def->Error("unable to retrieve config/config.json information", {F("err", err)});
    return base::Fail(err);
  }
  const config::Config& cfg = **conf;
  double multiplier = cfg.TimeoutMultiplier < 1 ? 1 : cfg.TimeoutMultiplier;
  int64_t softMs = detail::SoftTimeoutMs(tc.Execution.Timeout, multiplier);
  run.SetTimeoutSeconds(static_cast<double>(softMs) / 1000.0);

  auto fail = [&](const logger::LoggerPtr& lg, const std::string& msg, const base::Error& err) {
    lg->Error(msg, {F("executionId", execId), F("testCaseId", tc.Id), F("groupId", tc.GroupId), F("err", err)});
    run.SetReportIfAbsent({testrun::ExecutionResult::ExecutionError});
    return base::Status(base::Fail(err));
  };

  base::Status outcome = [&]() -> base::Status {
    auto testData = CreateTestData(run, cfg);
    if (!testData) return fail(def, fmt::format("An error occurred when attempting to run test: {}\n", tc.Title),
                               testData.error());
    if (auto s = run.PopulateContext(*testData, cfg, options_.ParameterExtension); !s) {
      return fail(def, "couldn't store data in context", s.error());
    }
    auto cmd = UpdateCommandLineArgs(run, file);
    if (!cmd) return fail(file, "unable to update testcase command arguments", cmd.error());
    auto env = UpdateCommandLineEnvVars(run);
    env.push_back(fmt::format("{}={}", "VYT_TEST_TIMEOUT", detail::RoundedSeconds(run.TimeoutSeconds)));
    def->Debug(fmt::format("Executing command: {}", cmd->Cmd));

    ExecuteParams p;
    p.program = ResolveProgram(cmd->Cmd);
    p.args = cmd->Args;
    p.softMs = softMs;
    p.cleanup = std::chrono::duration_cast<std::chrono::nanoseconds>(options_.CleanupTime * multiplier);
    p.executionId = execId;
    p.suiteId = tc.SuiteId;
    p.groupId = tc.GroupId;
    p.testCaseId = tc.Id;
    p.deviceId = run.Device ? run.Device->Id : "";
    p.workingDir = tc.DirPath;
    p.envVars = base::process::MergeEnvironment(env);
    p.run = &run;
    p.isValidationSuite = run.IsValidationSuite;
    p.multipleDevices = run.DevicePool && run.DevicePool->Devices.size() > 1;

    if (validateVersion) {
      if (auto s = ValidateVersion(p, tc.SuiteVersion); !s) return s;
    }
    return ExecuteUtil(p);
  }();

  file->Debug("execution finished", {F("executionId", execId), F("testCaseId", tc.Id), F("groupId", tc.GroupId)});
  testrun::ExecutionResult result = testrun::ExecutionResult::Passed;
  if (!outcome) {
    result = outcome.error().Is(kTimedOut) ? testrun::ExecutionResult::TimedOut
                                           : testrun::ExecutionResult::ExecutionError;
  }
  run.SetReportIfAbsent({result});
  return {};
}

base::Result<suite::types::TestData> ExecutorImpl::CreateTestData(testrun::Testrun& run, const config::Config& conf) {
  auto& tc = *run.TestCaseRecord;
  auto def = logger::Default();
  std::string artifacts = (fs::path(tc.ReportPath) / run.ExecTimestamp / tc.SuiteId / tc.GroupId / tc.Id).string();
  run.SetTestArtifactsPath(artifacts);
  std::error_code ec;
  fs::create_directories(artifacts, ec);
  if (ec || !fs::is_directory(artifacts, ec)) {
    base::Error err(ec ? ec.message() : "not a directory: " + artifacts);
    def->Debug("unable to create test artifacts path",
               {F("executionId", run.ExecId), F("groupId", tc.GroupId), F("testCaseId", tc.Id), F("err", err)});
    return base::Fail(err);
  }

  std::string uuid = base::uuid::NewV4();
  std::string last = uuid.substr(uuid.rfind('-') + 1).substr(0, 3);
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  run.SourcePath = (fs::path(ReplaceAll(tc.ReportPath, "results")) /
                    (last + "-" + Base36(static_cast<uint64_t>(ns % 1000000000))))
                       .string();

  suite::types::TestData data;
  data.SourcePath = run.SourcePath;
  data.TestArtifactsPath = artifacts;
  if (options_.Credentials) {
    auto creds = options_.Credentials(conf);
    if (creds) {
      data.KezCredentials = *creds;
    } else {
      def->Debug("unable to retrieve kez credentials", {F("executionId", run.ExecId), F("groupId", tc.GroupId),
                                                        F("testCaseId", tc.Id), F("err", creds.error())});
    }
  }
  data.LogFilePath = detail::TestLogFilePath(tc.ReportPath, run.ExecTimestamp, tc.GroupId, tc.Id);
  data.TestExecutionPath = (fs::path(tc.ReportPath) / run.ExecTimestamp).string();
  return data;
}

base::Result<suite::types::Command> ExecutorImpl::UpdateCommandLineArgs(testrun::Testrun& run,
                                                                        const logger::LoggerPtr& file) {
  auto cmdline = run.TestCaseRecord->GetCmdLine();
  if (!cmdline) return base::Fail(cmdline.error());
  suite::types::Command out{(*cmdline)->Cmd, {}};
  for (const auto& arg : (*cmdline)->Args) {
    auto resolved = run.RunContext->ResolvePlaceholders(arg);
    if (!resolved) {
      file->Warn("failed to replace placeholder", {F("arg", arg), F("err", resolved.error())});
      out.Args.push_back(arg);
    } else {
      // The resolved value can hold credentials: only the definition is logged.
      file->Debug("updated arg", {F("orig_arg", arg)});
      out.Args.push_back(*resolved);
    }
  }
  return out;
}

std::vector<std::string> ExecutorImpl::UpdateCommandLineEnvVars(testrun::Testrun& run) {
  std::vector<std::string> out;
  out.reserve(run.EnvironmentVariables.size() + 1);
  for (const auto& e : run.EnvironmentVariables) {
    // Most entries carry no placeholder; skip the context for them.
    if (e.find("{{") == std::string::npos) {
      out.push_back(e);
      continue;
    }
    auto resolved = run.RunContext->ResolvePlaceholders(e);
    if (!resolved) {
      logger::Default()->Warn(fmt::format("failed to replace placeholder: {}", resolved.error().What()));
      out.push_back(e);
    } else {
      out.push_back(*resolved);
    }
  }
  return out;
}

base::Status ExecutorImpl::ValidateVersion(const ExecuteParams& p, const std::string& suiteVersion) {
  auto def = logger::Default();
  if (IsLocked()) return base::Fail("test interrupted");
  std::mutex outMu;
  std::string collected;
  base::process::SpawnOptions so;
  so.Program = p.program;
  so.Args = {"--version"};
  so.Environment = p.envVars;
  so.WorkingDir = p.workingDir;
  so.Stdout = {base::process::OutputMode::Lines, [&](std::string_view line) {
                 std::lock_guard lock(outMu);
                 collected.append(line);
               }};
  so.Stderr = {base::process::OutputMode::Lines, [](std::string_view) {}};
  so.ReaderGrace = options_.ReaderGrace;
  so.DieWithParent = true;  // this thread waits for the check to end
  auto proc = base::process::Process::Spawn(std::move(so));
  if (!proc) {
    def->Error("Test failed to start",
               {F("executionId", p.executionId), F("testCaseId", p.testCaseId), F("error", proc.error())});
    return base::Fail(proc.error());
  }
  p.run->SetPID((*proc)->Pid());
  base::process::Process* raw = proc->get();
  detail::Deadline deadline(std::chrono::milliseconds(p.softMs), p.cleanup, [raw] { (void)raw->KillGroup(SIGKILL); });
  auto st = (*proc)->Wait();
  deadline.Cancel();
  p.run->SetPID(0);
  if (!st.Exited || st.Code != 0) return base::Fail(ExitError(st));
  std::string found(base::strings::TrimSpace(collected));
  if (found != suiteVersion) {
    std::string text = fmt::format("{} was expecting test suite version \"{}\", found \"{}\"",
                                   "Test suite version mismatch.", suiteVersion, found);
    def->Error(text);
    return base::Fail(text);
  }
  return {};
}

base::Status ExecutorImpl::ExecuteUtil(const ExecuteParams& p) {
  auto def = logger::Default();
  metrics::DimensionMap dims{
      {metrics::Dim("suiteId", metrics::Kind::String), p.suiteId},
      {metrics::Dim("timeout", metrics::Kind::Float64), static_cast<double>(p.softMs) / 1000.0},
      {metrics::Dim("testCaseId", metrics::Kind::String), p.testCaseId},
      {metrics::Dim("groupId", metrics::Kind::String), p.groupId},
      {metrics::Dim("isTestcase", metrics::Kind::Bool), true},
      {metrics::Dim("isValidationSuite", metrics::Kind::Bool), p.isValidationSuite},
  };
  auto timer = metrics::NewTimerMetric(fmt::format("testcase_{}_timer", p.testCaseId), dims);
  struct TimerEnd {
    std::shared_ptr<metrics::TimerMetric> t;
    metrics::MetricClient* c;
    ~TimerEnd() { t->EndTimerAndCollect(c); }
  } timerEnd{timer, metrics_.get()};

  if (IsLocked()) return base::Fail("test interrupted");

  auto suiteLog = logger::Get("testsuite");
  base::process::SpawnOptions so;
  so.Program = p.program;
  so.Args = p.args;
  so.Environment = p.envVars;
  so.WorkingDir = p.workingDir;
  so.ReaderGrace = options_.ReaderGrace;
  so.Stdout = {base::process::OutputMode::Lines, [&p, suiteLog](std::string_view line) {
                 try {
                   if (detail::IsNewTestCase(p.testCaseId) || p.multipleDevices) {
                     suiteLog->Info(line, {F("groupId", p.groupId), F("testCaseId", p.testCaseId),
                                           F("deviceId", p.deviceId)});
                   } else {
                     suiteLog->Info(line);
                   }
                 } catch (...) {
                   // One bad line must not stop the reader: the process would block.
                 }
               }};
  so.Stderr = {base::process::OutputMode::Lines, [&p, suiteLog, this](std::string_view line) {
                 try {
                   suiteLog->Error(line, {F("executionId", p.executionId), F("suiteId", p.suiteId),
                                          F("groupId", p.groupId), F("testCaseId", p.testCaseId),
                                          F("deviceId", p.deviceId)});
                   if (line.find("Test case halted unexpectedly:") != std::string_view::npos) {
                     metrics_->CollectMetric(metrics::NewPingMetric(
                         "test_case_crashed",
                         metrics::DimensionMap{{metrics::Dim("groupId", metrics::Kind::String), p.groupId},
                                               {metrics::Dim("testCaseId", metrics::Kind::String), p.testCaseId},
                                               {metrics::Dim("error", metrics::Kind::String), std::string(line)}}));
                   }
                 } catch (...) {
                 }
               }};
  // This thread waits for the test case; a runner that dies takes it along.
  so.DieWithParent = true;

  auto proc = base::process::Process::Spawn(std::move(so));
  if (!proc) {
    def->Error("Test failed to start",
               {F("executionId", p.executionId), F("testCaseId", p.testCaseId), F("error", proc.error())});
    def->Error("Test exited unsuccessfully",
               {F("executionId", p.executionId), F("testCaseId", p.testCaseId), F("error", proc.error())});
    return base::Fail(proc.error());
  }
  p.run->SetPID((*proc)->Pid());
  base::process::Process* raw = proc->get();
  const double hardSeconds =
      static_cast<double>(p.softMs) / 1000.0 + std::chrono::duration<double>(p.cleanup).count();
  detail::Deadline deadline(std::chrono::milliseconds(p.softMs), p.cleanup, [&, raw] {
    // The whole group goes: a grandchild holding the pipes must not outlive the limit.
    (void)raw->KillGroup(SIGKILL);
    def->Warn("Test timed out and not cleaned up.", {F("executionId", p.executionId), F("testCaseId", p.testCaseId)});
    metrics_->CollectMetric(metrics::NewCountMetric(
        fmt::format("testcase_{}_hard_timeout", p.testCaseId), 1,
        metrics::DimensionMap{{metrics::Dim("suiteId", metrics::Kind::String), p.suiteId},
                              {metrics::Dim("hardTimeout", metrics::Kind::Float64), hardSeconds},
                              {metrics::Dim("testCaseId", metrics::Kind::String), p.testCaseId},
                              {metrics::Dim("groupId", metrics::Kind::String), p.groupId},
                              {metrics::Dim("isTestcase", metrics::Kind::Bool), true},
                              {metrics::Dim("isHardTimeout", metrics::Kind::Bool), true},
                              {metrics::Dim("isSuccess", metrics::Kind::Bool), false},
                              {metrics::Dim("isValidationSuite", metrics::Kind::Bool), p.isValidationSuite}}));
  });
  auto st = (*proc)->Wait();
  bool timedOut = deadline.TimedOut();
  deadline.Cancel();
  // What the test case left running in its group ends with it.
  (void)(*proc)->KillGroup(SIGKILL);
  p.run->SetPID(0);

  if (timedOut) {
    def->Warn("Test timed out", {F("executionId", p.executionId), F("testCaseId", p.testCaseId)});
    return base::Fail(kTimedOut, "timed out");
  }
  if (!st.Exited || st.Code != 0) {
    auto err = ExitError(st);
    def->Error("Test exited unsuccessfully",
               {F("executionId", p.executionId), F("testCaseId", p.testCaseId), F("error", err)});
    return base::Fail(err);
  }
  def->Debug("success", {F("executionId", p.executionId), F("testCaseId", p.testCaseId), F("command", p.program)});
  return {};
}

}  // namespace

ExecutorPtr NewExecutor(metrics::MetricClientPtr metrics, ExecutorOptions options) {
  return std::make_shared<ExecutorImpl>(std::move(metrics), std::move(options));
}

}  // namespace vytrig::executor
