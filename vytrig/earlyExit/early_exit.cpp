#include "vytrig/earlyExit/early_exit.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "vytrig/logger/logger.h"

namespace vytrig::earlyExit {
namespace {

using logger::F;

void ExitProcess(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(code);
}

class ExitManager : public EarlyExitManager {
 public:
  ExitManager(Dependencies deps, Options options) : deps_(std::move(deps)), options_(std::move(options)) {
    if (!options_.Exit) options_.Exit = ExitProcess;
  }

  void SetIsFullSuite(bool isFullSuite) override {
    std::lock_guard g(lock_);
    isFullSuite_ = isFullSuite;
  }

  void CleanUpAndExit(const std::string& reason, const std::string& message) override {
    std::lock_guard g(lock_);
    auto log = logger::Default();
    const bool interrupt = reason == kUserInterrupt;
    if (interrupt) {
      const std::string stars(80, '*');
      log->Info("\n" + stars +
                "\nKez Qorin Vytrig is cleaning up resources that were created during testing, including resources "
                "created in your Kez account.\n\nIf you stop this process before clean up is complete, some of the "
                "resources that were created during testing might not be removed.\n" +
                stars);
    }
    if (deps_.TestRunTracker) deps_.TestRunTracker->SetShouldAllTestRunsStop();
    summaryMessage_ = message;

    base::Status managed;
    if (deps_.TaskManager) managed = deps_.TaskManager->CancelTasks(options_.CancelLimit);
    auto done = std::make_shared<task::ResultQueue>(1);
    base::Status started;
    if (deps_.TaskRunner) {
      started = deps_.TaskRunner->CancelAll(done);
    } else {
      done->Push(std::nullopt);
    }
    const base::Status& reported = interrupt ? started : managed;
    bool failed = false;
    if (!reported) {
      failed = true;
      log->Error("Error cancelling all tests.", {F("err", reported.error())});
    }
    if (auto ended = done->Pop(); ended) {
      failed = true;
      log->Error("Error cancelling all tests.", {F("err", *ended)});
    }
    if (interrupt) return;

    bool stopFailed = false;
    if (deps_.Server) {
      if (auto s = deps_.Server->StopListening(); !s) {
        stopFailed = true;
        log->Error("Error stopping VYT server listener.", {F("err", s.error())});
      }
    }
    int code = 0;
    if (failed || stopFailed) {
      code = 1;
    } else {
      log->Info("Tests execution aborted. Test resource clean up completed.");
    }
    Terminate(code);
  }

 private:
  // Runs with the lock held; the process ends here.
  void Terminate(int code) {
    if (deps_.Exec) deps_.Exec->Stop(execution::kStopped, std::nullopt);
    if (!summaryMessage_.empty()) {
      const std::string line(36, '=');
      logger::Default()->Info("\n" + line + "\n" + summaryMessage_ + "\n" + line + "\n");
    }
    if (deps_.Metrics) {
      deps_.Metrics->CollectMetric(metrics::NewPingMetric("stop_on_first_failure"));
      if (isFullSuite_) {
        deps_.Metrics->CollectMetric(metrics::NewPingMetric(
            "full_suite_run_status",
            metrics::DimensionMap{{metrics::Dim("suiteExecutionStatus", metrics::Kind::String), std::string("fail")}}));
      }
      deps_.Metrics->Finalize();
    }
    options_.Exit(code);
  }

  Dependencies deps_;
  Options options_;
  std::mutex lock_;
  bool isFullSuite_ = false;
  std::string summaryMessage_;
};

}  // namespace

std::shared_ptr<EarlyExitManager> NewEarlyExitManager(Dependencies deps, Options options) {
  return std::make_shared<ExitManager>(std::move(deps), std::move(options));
}

}  // namespace vytrig::earlyExit
