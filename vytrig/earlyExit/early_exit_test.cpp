#include "vytrig/earlyExit/early_exit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vytrig/logger/logger.h"

namespace vytrig::earlyExit {
namespace {

using ::testing::HasSubstr;

class FakeServer : public vytserver::VytServer {
 public:
  explicit FakeServer(bool failStop) : failStop_(failStop) {}
  std::shared_ptr<vytserver::config::ServerConfig> Config() const override { return nullptr; }
  base::Status StartListening(int) override { return {}; }
  base::Status StopListening() override {
    ++stops;
    if (failStop_) return base::Fail("listener already gone");
    return {};
  }
  int stops = 0;

 private:
  bool failStop_;
};

class FakeExec : public execution::Execution {
 public:
  std::string ExecTimestamp() const override { return "ts"; }
  base::Status GroomExecutionHistory(metrics::MetricClient&) override { return {}; }
  std::string ID() const override { return "id"; }
  base::Status Start() override { return {}; }
  std::string Stop(const std::string& state, const std::optional<std::string>&) override {
    stopped = state;
    return "running";
  }
  std::string stopped;
};

class RecordingMetrics : public metrics::NoOpMetrics {
 public:
  void CollectMetric(metrics::MetricPtr m) override { names.push_back(m->Name()); }
  void Finalize() override { finalized = true; }
  std::vector<std::string> names;
  bool finalized = false;
};

struct Harness {
  explicit Harness(bool failStop = false) : server(std::make_shared<FakeServer>(failStop)) {
    logger::ResetForTesting();
    logger::SetDefaultLogger(log);
    Options o;
    o.Exit = [this](int code) { codes.push_back(code); };
    manager = NewEarlyExitManager({server, metrics, exec, task::NewTaskManager(), tracker, task::NewTaskRunner()}, o);
  }
  ~Harness() { logger::ResetForTesting(); }

  std::shared_ptr<logger::MemorySink> log = std::make_shared<logger::MemorySink>();
  std::shared_ptr<FakeServer> server;
  std::shared_ptr<RecordingMetrics> metrics = std::make_shared<RecordingMetrics>();
  std::shared_ptr<FakeExec> exec = std::make_shared<FakeExec>();
  std::shared_ptr<vytserver::testRunTracker::TestRunTracker> tracker =
      vytserver::testRunTracker::NewTestRunTracker(logger::Default());
  std::vector<int> codes;
  std::shared_ptr<EarlyExitManager> manager;
};

TEST(EarlyExitTest, StopOnFirstFailureEndsTheProcessWithTheSummary) {
  Harness h;
  h.manager->SetIsFullSuite(true);
  h.manager->CleanUpAndExit(kStoppedOnFirstFailure, "case x failed at 100% of its budget %s %d");
  EXPECT_EQ(h.codes, std::vector<int>{0});
  EXPECT_EQ(h.exec->stopped, execution::kStopped);
  EXPECT_TRUE(h.tracker->ShouldAllTestRunsStop());
  EXPECT_EQ(h.server->stops, 1);
  const std::string line(36, '=');
  EXPECT_THAT(h.log->Text(), HasSubstr("Tests execution aborted. Test resource clean up completed."));
  EXPECT_THAT(h.log->Text(), HasSubstr(line + "\n" + "case x failed at 100% of its budget %s %d\n" + line));
  EXPECT_EQ(h.metrics->names, (std::vector<std::string>{"stop_on_first_failure", "full_suite_run_status"}));
  EXPECT_TRUE(h.metrics->finalized);
  EXPECT_THAT(h.log->Text(), ::testing::Not(HasSubstr(std::string(80, '*'))));
}

TEST(EarlyExitTest, FailedServerStopExitsWithOne) {
  Harness h(/*failStop=*/true);
  h.manager->CleanUpAndExit(kStoppedOnFirstFailure, "");
  EXPECT_EQ(h.codes, std::vector<int>{1});
  EXPECT_THAT(h.log->Text(), HasSubstr("Error stopping VYT server listener."));
  EXPECT_THAT(h.log->Text(), ::testing::Not(HasSubstr("Tests execution aborted")));
  EXPECT_EQ(h.metrics->names, std::vector<std::string>{"stop_on_first_failure"});
}

TEST(EarlyExitTest, InterruptCleansUpAndReturns) {
  Harness h;
  h.manager->CleanUpAndExit(kUserInterrupt, "");
  EXPECT_TRUE(h.codes.empty());
  EXPECT_TRUE(h.tracker->ShouldAllTestRunsStop());
  EXPECT_EQ(h.server->stops, 0);
  EXPECT_EQ(h.exec->stopped, "");
  const std::string stars(80, '*');
  EXPECT_THAT(h.log->Text(),
              HasSubstr(stars + "\nKez Qorin Vytrig is cleaning up resources that were created during testing"));
}

}  // namespace
}  // namespace vytrig::earlyExit
