#include "vytrig/daemon/startup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "base/exepath/exepath.h"
#include "base/panic/panic.h"
#include "base/result/sys_error.h"
#include "vytrig/command/listeners/resolve.h"
#include "vytrig/common/credentials/credentials.h"
#include "vytrig/common/metrics/metrics_client.h"
#include "vytrig/execution/recover_panic.h"
#include "vytrig/persistentDatabase/dbManager/db_manager.h"
#include "vytrig/daemon/executor_options.h"
#include "vytrig/service/service_manager.h"

extern char** environ;

namespace vytrig::daemon {
namespace {

using logger::F;

std::shared_ptr<execution::Execution> processExec;

std::shared_ptr<logger::Sink> OpenLogFile(const std::string& path, base::Error& err) {
  // The run's folder is its own (ClaimRunFolder): a file already there is
  // never emptied.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    err = base::SysError("open", path, errno);
    return nullptr;
  }
  return std::make_shared<logger::FdSink>(fd, true);
}

void LogInitialEnvironmentConfiguration(logger::Logger& log, const std::vector<std::string>& commandLine) {
  char host[256] = {0};
  std::string hostName = ::gethostname(host, sizeof host - 1) == 0 ? host : "hostName";
  log.Info("Environment information",
           {F("hostOs", "linux"), F("hostArch", "amd64"), F("hostName", hostName), F("PID", ::getpid()),
            F("NumCPU", std::thread::hardware_concurrency()), F("args", commandLine)});
  std::vector<std::string> names;
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    names.push_back(entry.substr(0, entry.find('=')));
  }
  log.Debug("Environment variables", {F("env", names)});
}

void MkdirAll(const std::string& dir, std::error_code& ec) {
  std::string path;
  for (const auto& part : std::filesystem::path(dir)) {
    path = (std::filesystem::path(path) / part).string();
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
      ec = std::error_code(errno, std::generic_category());
      return;
    }
  }
  if (!std::filesystem::is_directory(dir, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
}

void SetDimensions(metrics::MetricClient& client, const std::string& executionId, const config::Config& conf) {
  using metrics::Dim;
  using metrics::Kind;
  metrics::DimensionMap dims{
      {Dim("host_os", Kind::String), std::string("linux")},
      {Dim("host_arch", Kind::String), std::string("amd64")},
      {Dim("num_cpus", Kind::Int), metrics::Int{static_cast<int64_t>(std::thread::hardware_concurrency())}},
      {Dim("vyt_version", Kind::String), conf.Version->Text()},
      {Dim("execution_id", Kind::String), executionId},
  };
  if (const char* v = std::getenv("UI_BACKEND_ID"); v && *v) {
    dims[Dim("ui_backend_execution_id", Kind::String)] = std::string(v);
  }
  if (const char* v = std::getenv("UI_FRONTEND_ID"); v && *v) {
    dims[Dim("ui_frontend_execution_id", Kind::String)] = std::string(v);
  }
  client.SetDimensions(dims);
}

void CloseDown() {
  if (processExec) processExec->Stop(execution::kStopped, std::nullopt);
  for (auto& m : dbmanager::GetInstances()) {
    if (auto st = m->Kill(false); !st) {
      logger::Default()->Error("Failed to close internal database", {F("error", st.error())});
    }
  }
}

}  // namespace

void CreateLoggers(const config::Config& conf, const std::string& execTimestamp, logger::Level stdoutLevel,
                   const std::vector<std::string>& commandLine) {
  std::string dir = conf.ReportPath + "/" + execTimestamp + "/logs";
  std::error_code ec;
  MkdirAll(dir, ec);
  if (ec) {
    logger::Default()->Error(fmt::format("Unable to create test manager result directory {}", dir),
                             {F("error", ec.message())});
  }
  base::Error err;
  auto testManager = OpenLogFile(dir + "/test_manager.log", err);
  if (!testManager) logger::Default()->Error("Unable to create test manager log file", {F("error", err)});
  std::shared_ptr<logger::Sink> console = logger::StdoutSink();
  if (testManager) console = std::make_shared<logger::TeeSink>(std::vector<std::shared_ptr<logger::Sink>>{console, testManager});

  if (auto metricsFile = OpenLogFile(dir + "/metrics.log", err)) {
    logger::CreateFileLogger("metrics.log", metricsFile);
  } else {
    logger::Default()->Error("Unable to create metrics log file", {F("error", err)});
  }
  auto def = logger::SetDefaultLogger(console);
  def->SetLevel(stdoutLevel);
  logger::CreateTestSuiteLogger(console);
  if (testManager) {
    LogInitialEnvironmentConfiguration(*logger::CreateFileLogger("test_manager.log", testManager), commandLine);
  } else {
    LogInitialEnvironmentConfiguration(*def, commandLine);
  }
  auto server = OpenLogFile(dir + "/vyt_server.log", err);
  if (!server) {
    logger::Default()->Error("Unable to create remote executor log file", {F("error", err)});
    // Without its file the logger's lines are dropped.
    server = std::make_shared<logger::MemorySink>();
  }
  logger::CreateFileLogger("vyt_server.log", server);
}

void SendInstalledSuites(const config::Config& conf, metrics::MetricClient& client) {
  std::error_code ec;
  std::filesystem::directory_iterator it(conf.TestPath, ec);
  if (ec) return;
  std::vector<std::string> names;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code entryError;  // a loop of links, say: not a suite folder
    if (!it->is_directory(entryError)) continue;
    names.push_back(it->path().filename().string());
  }
  bool any = false;
  using metrics::Dim;
  using metrics::Kind;
  for (const auto& name : names) {
    auto underscore = name.find('_');
    if (underscore == std::string::npos || name.find('_', underscore + 1) != std::string::npos) continue;
    any = true;
    client.CollectMetric(metrics::NewPingMetric(
        "installed_suite_info",
        metrics::DimensionMap{{Dim("installed_suite_name", Kind::String), name.substr(0, underscore)},
                              {Dim("installed_suite_version", Kind::String), name.substr(underscore + 1)}}));
  }
  if (!any) {
    client.CollectMetric(metrics::NewPingMetric(
        "installed_suite_info", metrics::DimensionMap{{Dim("installed_suite_name", Kind::String), std::string()},
                                                      {Dim("installed_suite_version", Kind::String), std::string()}}));
  }
}

int Main(const std::vector<std::string>& args) {
  auto exec = execution::NewExecution();
  processExec = exec;
  // A panic on any thread that reaches no handler of its own.
  std::set_terminate([] { execution::RecoverPanic(processExec.get(), std::current_exception()); std::_Exit(1); });

  std::vector<std::string> commandLine{base::exepath::ExecutableFilePath()};
  commandLine.insert(commandLine.end(), args.begin(), args.end());

  config::ConfigPtr conf;
  logger::Level stdoutLogLevel = logger::Level::Fatal;
  bool cliHelpDisplayed = false;
  std::optional<base::Error> cliError;
  try {
    logger::SetDefaultLogger(logger::StdoutSink());
    auto loaded = config::ProcessLoader().Instance(base::exepath::ExecutableDir());
    if (!loaded) {
      throw base::Panic(fmt::format("there was a problem during initialization ({})", loaded.error().What()));
    }
    conf = *loaded;
    auto def = logger::Default();
    auto saved = def->GetLevel();
    def->SetLevel(logger::Level::Fatal);
    listeners::Resolution first;
    try {
      first = listeners::ResolveCommandFromCliOrPrintHelp(args, exec->ID(), exec->ExecTimestamp(), conf, nullptr);
    } catch (...) {
      def->SetLevel(saved);  // the panic's own line must be seen
      throw;
    }
    def->SetLevel(saved);
    cliError = first.ParseError;
    cliHelpDisplayed = first.Command == nullptr;
    stdoutLogLevel = first.Command ? first.Command->PreferredStdoutLogLevel() : logger::Level::Fatal;
    if (auto claimed = execution::ClaimRunFolder(conf->ReportPath, exec->ExecTimestamp())) {
      exec->SetExecTimestamp(*claimed);
    }
    CreateLoggers(*conf, exec->ExecTimestamp(), stdoutLogLevel, commandLine);
  } catch (...) {
    execution::RecoverPanic(exec.get(), std::current_exception());
  }

  int exitCode = 0;
  if (auto st = exec->Start(); !st) {
    logger::Default()->Fatal("Failed to initialize execution", {F("err", st.error())});
  }
  metrics::MetricClientPtr metricsClient = std::make_shared<metrics::NoOpMetrics>();
  bool flushArmed = false;
  try {
    auto method = conf->AuthInfo ? conf->AuthInfo->Method : "";
    auto profile = conf->AuthInfo ? conf->AuthInfo->Creds.Profile : "";
    if (auto creds = credentials::GetKezCredentials(method, profile); !creds) {
      logger::Default()->Error("Unable to get Kez creds", {F("error", creds.error())});
    } else {
      metricsClient = commonmetrics::GetMetricsClient(*creds, logger::Get("metrics.log"));
    }
    // Without its file the metrics' lines go to the default logger at the
    // console's level; that logger's level must not change.
    if (auto metricsLog = logger::Find("metrics.log")) metricsLog->SetLevel(logger::Level::Debug);
    SetDimensions(*metricsClient, exec->ID(), *conf);
    metricsClient->CollectMetric(metrics::NewPingMetric("vyt_start"));
    flushArmed = true;
    SendInstalledSuites(*conf, *metricsClient);
    service::ServiceManager services(conf, metricsClient, exec, RunnerExecutorOptions());

    if (cliHelpDisplayed) {
      if (cliError) {
        metricsClient->CollectMetric(metrics::NewPingMetric("cmd_invalid"));
        logger::Get("test_manager.log")->Error("Unable to start the CLI command", {F("error", *cliError)});
        exitCode = 1;
      } else {
        metricsClient->CollectMetric(metrics::NewPingMetric("cmd_help"));
      }
    } else {
      if (static_cast<int>(stdoutLogLevel) >= static_cast<int>(logger::Level::Info)) {
        if (auto st = exec->GroomExecutionHistory(*metricsClient); !st) {
          logger::Default()->Error("An error happened while cleaning up the execution history",
                                   {F("error", st.error())});
        }
      }
      auto second =
          listeners::ResolveCommandFromCliOrPrintHelp(args, exec->ID(), exec->ExecTimestamp(), conf, &services);
      if (second.Command) {
        (void)second.Command->Run();
        exitCode = second.Command->ShutdownNotifier().Pop();
      } else {
        exitCode = 1;
      }
    }
  } catch (...) {
    if (flushArmed) metricsClient->Finalize();
    execution::RecoverPanic(exec.get(), std::current_exception());
  }
  metricsClient->Finalize();
  CloseDown();
  return exitCode;
}

}  // namespace vytrig::daemon
