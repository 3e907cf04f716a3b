// The slices of other subsystems' records that the reports read: the suite
// and test-case definitions, one test run with its verdict, the device pool,
// the run configuration and the metrics client. Plain values; a Testrun is
// owned by whoever runs it and is changed by the suite reporter only under
// the reporter's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result/result.h"

namespace vytrig::junitreporter::types {

using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;

struct Suite {
  std::string Id;
  std::string Title;
  std::string Version;
  std::string AbsPath;  // the installed suite's folder
  bool IsValidationSuite = false;
};

struct TestCase {
  std::string Id;
  std::string SuiteId;
  std::string GroupId;
  bool GroupOptional = false;
};

enum class ExecutionResult { Passed = 0, Failed = 1, ExecutionError = 2, TimedOut = 3, Skipped = 4 };

// "Test Passed Successfully", "Test Failed", "Execution Error",
// "Execution Timed Out", "Test Skipped".
std::string ToString(ExecutionResult result);

struct ExecutionReport {
  ExecutionResult Result = ExecutionResult::Passed;
};

struct Testrun {
  types::TestCase TestCase;
  std::string ExecId;
  TimePoint StartTime{};
  std::string TestArtifactsPath;  // <reportPath>/<execTimestamp>/<suiteId>/<groupId>/<caseId>
  double TimeoutSeconds = 0;
  std::optional<base::Error> FailedToRunError;
  bool AddedJunitResult = false;            // set by the suite reporter
  std::optional<ExecutionReport> Report;    // set by the executor, overwritten by the suite reporter
};

struct PoolFeature {
  std::string Name;
  std::string Value;
  std::string Version;
  std::string FirmwareVersion;
};

struct PoolDevice {
  std::string Id;
  std::string Protocol;         // connectivity protocol: "ssh", "docker", "uart", ...
  std::string OperatingSystem;  // may be empty
};

struct DevicePool {
  std::string Id;
  std::string Sku;
  std::vector<PoolFeature> Features;
  std::vector<PoolDevice> Devices;
};

struct BuildVersion {
  std::string Major;
  std::string Minor;
  std::string Patch;
};

// What the qualification report reads of the runner configuration.
struct Config {
  std::string ReportPath;
  types::BuildVersion BuildVersion;
};

enum class MetricType { Count, Ping };

struct Metric {
  std::string Name;
  MetricType Type = MetricType::Ping;
  int64_t Count = 0;
  nlohmann::ordered_json Dimensions = nlohmann::ordered_json::object();  // name -> text, bool or number
};

// The runner's metrics client as the reports use it; implementations accept
// calls from any thread.
class MetricClient {
 public:
  virtual ~MetricClient() = default;
  virtual void CollectMetric(const Metric& metric) = 0;
  // Adds a header dimension carried by every later metric of the process.
  virtual void AddDimension(const std::string& name, const std::string& value) = 0;
  // Whether the metrics service accepts the user's credentials and policy.
  virtual bool IsAPIAccessible() = 0;
};

}  // namespace vytrig::junitreporter::types
