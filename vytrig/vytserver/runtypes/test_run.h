// What the callback operations read of one run of one test case. The run
// record belongs to whoever runs the test case; the callback server holds
// it only while it is stored in the tracker. Fields read here are set
// before the run is stored and only read afterwards, from any thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "vytrig/device/types/types.h"
#include "vytrig/vytserver/runtypes/run_context.h"

namespace vytrig::vytserver::runtypes {

struct TestCaseInfo {
  std::string Id;
  std::string SuiteId;
  std::string GroupId;
  std::string UniqueId;  // "<group id>_<test case id>"
  std::string DirPath;   // folder of the definition; the process's working folder
};

class TestRun {
 public:
  virtual ~TestRun() = default;
  virtual const TestCaseInfo& TestCase() const = 0;
  virtual std::string TestArtifactsPath() const = 0;
  virtual std::chrono::system_clock::time_point StartTime() const = 0;
  virtual RunContext& Context() = 0;
  // The run's own copy of its device under test; absent when the test case
  // needs none.
  virtual const std::optional<vytrig::device::types::Device>& DeviceUnderTest() const = 0;
  // The resource devices matched to the test case's required resources, in
  // requirement order; absent when it requires none.
  virtual const std::optional<vytrig::device::types::MatchedGlobalResourceDevices>& MatchedResourceDevices() const = 0;
};

}  // namespace vytrig::vytserver::runtypes
