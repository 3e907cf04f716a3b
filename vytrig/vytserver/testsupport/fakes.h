// Test stand-ins for the run records the callback server is handed by the
// rest of the runner: a plain test run, an in-memory run context with
// simple paths ($.a.b[0], no placeholders) and a result collector that
// keeps what it is sent. Each is safe from any thread.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "vytrig/vytserver/runtypes/test_result.h"
#include "vytrig/vytserver/runtypes/test_run.h"

namespace vytrig::vytserver::testsupport {

class MemoryContext : public runtypes::RunContext {
 public:
  explicit MemoryContext(nlohmann::json data = nlohmann::json::object()) : data_(std::move(data)) {}
  runtypes::GetValueOutcome GetValue(const std::string& jsonPath,
                                     const std::map<std::string, nlohmann::json>& extraDefs) const override;
  base::Status PutValue(const std::string& path, const nlohmann::json& value) override;
  nlohmann::json Data() const;

 private:
  mutable std::mutex mu_;
  nlohmann::json data_;
};

class FakeTestRun : public runtypes::TestRun {
 public:
  FakeTestRun(runtypes::TestCaseInfo testCase, std::string artifacts, std::shared_ptr<runtypes::RunContext> context,
              std::chrono::system_clock::time_point start = std::chrono::system_clock::now())
      : testCase_(std::move(testCase)), artifacts_(std::move(artifacts)), context_(std::move(context)), start_(start) {}
  const runtypes::TestCaseInfo& TestCase() const override { return testCase_; }
  std::string TestArtifactsPath() const override { return artifacts_; }
  std::chrono::system_clock::time_point StartTime() const override { return start_; }
  runtypes::RunContext& Context() override { return *context_; }
  const std::optional<vytrig::device::types::Device>& DeviceUnderTest() const override { return device_; }
  const std::optional<vytrig::device::types::MatchedGlobalResourceDevices>& MatchedResourceDevices() const override {
    return matched_;
  }

  // Set before the run is stored.
  void SetDevices(std::optional<vytrig::device::types::Device> device,
                  std::optional<vytrig::device::types::MatchedGlobalResourceDevices> matched) {
    device_ = std::move(device);
    matched_ = std::move(matched);
  }

 private:
  runtypes::TestCaseInfo testCase_;
  std::optional<vytrig::device::types::Device> device_;
  std::optional<vytrig::device::types::MatchedGlobalResourceDevices> matched_;
  std::string artifacts_;
  std::shared_ptr<runtypes::RunContext> context_;
  std::chrono::system_clock::time_point start_;
};

// Groups of reported cases by group id, as a suite reporter would hold them.
class MemoryResults : public runtypes::ResultCollector {
 public:
  std::optional<std::vector<runtypes::ReportedCase>> ReportedCases(const std::string& groupId) const override;
  base::Status SendResult(runtypes::TestRun& run, const runtypes::TestResult& result) override;

  void FailNextWith(std::string text);
  std::vector<runtypes::TestResult> Sent() const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::vector<runtypes::ReportedCase>> groups_;
  std::vector<runtypes::TestResult> sent_;
  std::optional<std::string> failNext_;
};

}  // namespace vytrig::vytserver::testsupport
