// The record of one run of one test case: ids, the device and resources it
// runs on, the complete environment of its test-case process, its run
// context and its verdict. The maker owns it (shared); the executor, the
// test-run tracker, the callback handlers and the reporter hold references.
// Fields are written before the process starts and only read afterwards,
// except Report, AddedJunitResult and PID (with WaitForExit), which are safe
// from any thread.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/clock/clock.h"
#include "base/result/result.h"
#include "vytrig/config/config.h"
#include "vytrig/device/types/types.h"
#include "vytrig/junitreporter/reporter.h"
#include "vytrig/junitreporter/types/run_records.h"
#include "vytrig/suite/types/records.h"
#include "vytrig/vytContext/context.h"
#include "vytrig/vytserver/config/server_network_config.h"
#include "vytrig/vytserver/runtypes/test_run.h"

namespace vytrig::testrun {

// The verdict values are the reporter's own, so a verdict crosses over
// unchanged.
using ExecutionResult = junitreporter::types::ExecutionResult;
// "Test Passed Successfully", "Test Failed", "Execution Error",
// "Execution Timed Out", "Test Skipped".
std::string String(ExecutionResult result);

struct ExecutionReport {
  ExecutionResult Result = ExecutionResult::Passed;
};

// Makes the parameter extension ("Kez.Parameter") of a run's context from
// the runner's configuration; an error ends PopulateContext.
using ExtensionFactory =
    std::function<base::Result<std::shared_ptr<vytContext::ContextExtension>>(const config::Config&)>;

class Testrun : public vytserver::runtypes::TestRun {
 public:
  Testrun(std::string execId, std::string execTimestamp, std::string taskId, suite::types::TestCasePtr testCase,
          std::shared_ptr<const nlohmann::json> userData, bool isValidationSuite,
          std::vector<std::string> environmentVariables, std::shared_ptr<vytContext::Context> context);

  std::string TaskId;
  std::string ExecId;
  std::string ExecTimestamp;
  std::optional<device::types::Device> Device;  // a copy of the taken device
  suite::types::TestCasePtr TestCaseRecord;
  std::shared_ptr<const nlohmann::json> UserData;
  std::vector<std::string> EnvironmentVariables;  // "key=value", later entries win
  std::string SourcePath;
  std::shared_ptr<const device::types::DevicePool> DevicePool;
  std::optional<device::types::MatchedGlobalResourceDevices> MatchedResources;
  bool IsValidationSuite = false;
  double TimeoutSeconds = 0;
  std::shared_ptr<vytContext::Context> RunContext;
  std::optional<base::Error> FailedToRunError;

  // The verdict; only one writer wins SetReportIfAbsent.
  std::optional<ExecutionReport> Report() const;
  void SetReport(ExecutionReport report);
  // True when the report was set now; a present report stays.
  bool SetReportIfAbsent(ExecutionReport report);
  bool IsCompleted() const;

  bool AddedJunitResult() const { return addedJunitResult_.load(); }
  void SetAddedJunitResult(bool v) { addedJunitResult_.store(v); }

  // The test-case process while it runs; 0 before and once it has ended.
  pid_t PID() const { return pid_.load(); }
  void SetPID(pid_t pid);
  // Waits until PID is 0 or the deadline (on `clock`) has passed; true when
  // the process has ended.
  [[nodiscard]] bool WaitForExit(base::clock::MonoTime deadline, base::clock::Clock& clock = base::clock::Default());

  void SetDevice(std::optional<device::types::Device> d) { Device = std::move(d); }
  void SetTimeoutSeconds(double s) { TimeoutSeconds = s; }
  void SetStartTime(std::chrono::system_clock::time_point t) { startTime_ = t; }
  void SetTestArtifactsPath(std::string p) { testArtifactsPath_ = std::move(p); }

  // Puts "device", "resource", "devicePool", "userData", "testData" and
  // "config" into the run's context, then registers the parameter extension
  // made by `extension` (none when it is empty). A second extension of the
  // same prefix is not an error: the first stays.
  base::Status PopulateContext(const suite::types::TestData& testData, const config::Config& conf,
                               const ExtensionFactory& extension = {});

  // The runtypes view used by the callback server.
  const vytserver::runtypes::TestCaseInfo& TestCase() const override { return info_; }
  std::string TestArtifactsPath() const override { return testArtifactsPath_; }
  std::chrono::system_clock::time_point StartTime() const override { return startTime_; }
  vytserver::runtypes::RunContext& Context() override { return *adapter_; }
  const std::optional<device::types::Device>& DeviceUnderTest() const override { return Device; }
  const std::optional<device::types::MatchedGlobalResourceDevices>& MatchedResourceDevices() const override {
    return MatchedResources;
  }

  // The slice of the run the reporter reads, and the fields it writes back.
  junitreporter::types::Testrun ToReportRecord() const;
  void MergeReportRecord(const junitreporter::types::Testrun& record);

 private:
  vytserver::runtypes::TestCaseInfo info_;
  std::string testArtifactsPath_;
  std::chrono::system_clock::time_point startTime_{};
  std::unique_ptr<vytserver::runtypes::RunContext> adapter_;
  mutable std::mutex reportMu_;
  std::optional<ExecutionReport> report_;
  std::atomic<bool> addedJunitResult_{false};
  std::atomic<pid_t> pid_{0};
  std::mutex exitMu_;  // taken by SetPID so that WaitForExit misses no end
  std::condition_variable exitCv_;
};
using TestrunPtr = std::shared_ptr<Testrun>;

// A new run with its environment built from the runner's own environment,
// the suite's (root) variables, the test case's and the four VYT_* defaults.
TestrunPtr NewTestrun(const std::string& execId, const std::string& execTimestamp, const std::string& taskId,
                      suite::types::TestCasePtr testCase, std::shared_ptr<const nlohmann::json> userData,
                      bool isValidationSuite, const std::vector<suite::types::EnvironmentVariable>& rootEnv,
                      const vytserver::config::ServerNetworkConfig& network,
                      std::shared_ptr<vytContext::Context> context);

// The callback server's view of a run context (also the debug command's
// context).
std::shared_ptr<vytserver::runtypes::RunContext> NewRunContextAdapter(std::shared_ptr<vytContext::Context> ctx);

// The test case's required resources in the device manager's form.
std::vector<device::types::RequiredResource> DeviceRequirements(const suite::types::TestCase& tc);

// Hands the run to the reporter and takes back the verdict fields it set.
base::Status AddTestResult(junitreporter::Reporter& reporter, Testrun& run);

// For holders of the callback server's view of a run (a result sent by the
// test case): hands the reporter's slice of the run to fn and takes back the
// verdict fields it set. Fails when the view is not a Testrun.
base::Status WithReportRecord(vytserver::runtypes::TestRun& run,
                              const std::function<base::Status(junitreporter::types::Testrun&)>& fn);

namespace detail {
std::vector<suite::types::EnvironmentVariable> GetDefaultEnvVars(int port, const std::string& secret,
                                                                 const std::string& uniqueId);
std::vector<std::string> CombineEnvironmentVariables(const std::vector<suite::types::EnvironmentVariable>& root,
                                                     const std::vector<suite::types::EnvironmentVariable>& testCase,
                                                     const std::vector<suite::types::EnvironmentVariable>& defaults);
}  // namespace detail

}  // namespace vytrig::testrun
