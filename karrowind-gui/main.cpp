// karrowind-gui: the loopback web server that edits the runner's
// configuration and starts, watches and stops the runner from a browser.
// The main thread sets everything up, serves until a shut-down signal
// arrives, sends the queued metrics and ends the process.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/exepath/exepath.h"
#include "karrowind-gui/config/register.h"
#include "karrowind-gui/debug/debug.h"
#include "karrowind-gui/frontend/static_files.h"
#include "karrowind-gui/metrics/client/ui_metrics_client.h"
#include "karrowind-gui/metrics/flusher.h"
#include "karrowind-gui/runTests/run_tests.h"
#include "karrowind-gui/utils/listen.h"
#include "karrowind-gui/utils/log.h"

namespace {

using namespace karrowind;

constexpr int kShutdownSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGALRM, SIGTERM, SIGTTIN};
constexpr std::chrono::seconds kShutdownLimit{300};

// Single-dash long options ("-port", "-help") as the double-dash ones.
std::vector<std::string> NormalisedArgs(int argc, char** argv) {
  std::vector<std::string> out;
  for (int i = argc - 1; i >= 1; --i) {
    std::string a = argv[i];
    if (a.size() > 2 && a[0] == '-' && a[1] != '-' && (a.starts_with("-port") || a == "-help")) a = "-" + a;
    out.push_back(a);
  }
  return out;  // CLI11 takes them last first
}

int Run(int argc, char** argv) {
  CLI::App app{"karrowind-gui"};
  int64_t port = 0;
  app.add_option("--port", port, "Port the Vyt GUI will listen on. Must be between 1024-65535.");
  try {
    auto args = NormalisedArgs(argc, argv);
    app.parse(args);
  } catch (const CLI::CallForHelp& e) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    std::cerr << e.what() << "\n" << app.help();
    return 2;
  }
  if (auto s = debug::Check(); !s) {
    std::cerr << "panic: " << s.error().What() << "\n";
    return 1;
  }

  std::string install;
  try {
    install = base::exepath::Clean(base::exepath::ExecutableFilePath() + "/../..");
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  if (debug::UseDebugVytInstallPath()) {
    install = debug::VytInstallPath();
    utils::Log("Using debug Vyt install path: " + install);
  }

  // Every thread started from here on inherits the blocked signals; this
  // thread takes them with sigwait.
  sigset_t signals;
  sigemptyset(&signals);
  for (int s : kShutdownSignals) sigaddset(&signals, s);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  auto& uiMetrics = metrics::client::GetMetricsClient();
  uiMetrics.ConfigureMetricsClient(install);
  metrics::Flusher flusher;
  flusher.Start(install);
  uiMetrics.CollectRunMetric();

  base::httpserver::ServerOptions serverOptions;
  serverOptions.OnWriteError = [](const base::httpserver::Request&, const std::string& err) {
    utils::Log("Unable to write server response: " + err);
  };
  utils::Router router(serverOptions);
  metrics::RegisterHandlers(router);
  config::RegisterHandlers(router, install);
  runtests::RunTestsOptions runOptions;
  runOptions.BackendId = uiMetrics.BackendExecutionId;
  auto runs = runtests::RegisterHandlers(router, install, runOptions);
  frontend::RegisterHandlers(router);

  if (auto served = utils::UIListenAndServe(router, port); !served) {
    utils::Log(served.error().What());
    std::fflush(stdout);
    std::_Exit(1);  // without flushing metrics, as a failed start
  }

  int sig = 0;
  sigwait(&signals, &sig);
  // The queued metrics are sent unless that takes longer than the limit.
  std::mutex mu;
  std::condition_variable cv;
  bool flushed = false;
  std::thread flush([&] {
    flusher.Stop();
    std::lock_guard lock(mu);
    flushed = true;
    cv.notify_all();
  });
  {
    std::unique_lock lock(mu);
    if (!cv.wait_for(lock, kShutdownLimit, [&] { return flushed; }) && debug::IsDebugBuild()) {
      std::fprintf(stderr, "exiting - timed out in interrupt manager\n");
    }
  }
  if (flushed) flush.join();
  std::fflush(stdout);
  std::fflush(stderr);
  // A runner still running is left alone: it gets the terminal's interrupt
  // like the GUI when both run in one terminal.
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "panic: " << e.what() << "\n";
    return 1;
  }
}
