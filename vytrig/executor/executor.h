// Turns one Testrun into one test-case process: prepares its artifacts
// folder, test data, context, arguments and environment, optionally checks
// the suite's version, runs the process in the test case's folder with a
// soft and a hard time-out, streams its output into the "testsuite" logger
// and sets the run's verdict. Execute may be called from many threads at
// once; StopExecution from any thread, and it is final.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "base/result/result.h"
#include "vytrig/config/config.h"
#include "vytrig/metrics/types/metrics.h"
#include "vytrig/suite/types/records.h"
#include "vytrig/testrun/testrun.h"

namespace vytrig::executor {

class Executor {
 public:
  virtual ~Executor() = default;
  // Blocks until the process (and the version check) has ended. Fails only
  // when the configuration cannot be read; otherwise the run has a verdict.
  virtual base::Status Execute(testrun::Testrun& run, bool validateVersion) = 0;
  virtual metrics::MetricClientPtr Metrics() = 0;
  // From now on no test-case process starts: runs end with "test interrupted".
  virtual void StopExecution() = 0;
};
using ExecutorPtr = std::shared_ptr<Executor>;

struct ExecutorOptions {
  // Null: the process-wide configuration beside the runner's executable.
  std::function<base::Result<config::ConfigPtr>()> LoadConfig;
  // Null: test cases get no cloud credentials.
  std::function<base::Result<suite::types::KezCredentials>(const config::Config&)> Credentials;
  // Null: the run's context gets no parameter extension.
  testrun::ExtensionFactory ParameterExtension;
  // Clean-up time after the soft time-out, per unit of the time-out multiplier.
  std::chrono::nanoseconds CleanupTime = std::chrono::seconds(300);
  // How long output readers go on after the process ended while another
  // process (a grandchild) still holds its pipes.
  std::chrono::milliseconds ReaderGrace{2000};
};

ExecutorPtr NewExecutor(metrics::MetricClientPtr metrics, ExecutorOptions options = {});

namespace detail {
// Soft time-out in whole milliseconds: timeout x multiplier, truncated.
int64_t SoftTimeoutMs(int64_t timeoutMs, double multiplier);
// VYT_TEST_TIMEOUT: seconds rounded half away from zero.
int64_t RoundedSeconds(double seconds);
// "<reportPath>/<execTimestamp>/logs/<groupId>__<caseId>.log"
std::string TestLogFilePath(const std::string& reportPath, const std::string& execTimestamp,
                            const std::string& groupId, const std::string& caseId);
// Whether the id is seen for the first time in this process (and records it).
bool IsNewTestCase(const std::string& testCaseId);
}  // namespace detail

}  // namespace vytrig::executor
