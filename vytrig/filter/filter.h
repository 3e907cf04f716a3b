// Filters that decide which test cases of a suite a suite task selects:
// by group id or by test-case id. Filters are immutable values; Filter may
// be called from any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vytrig/device/types/types.h"
#include "vytrig/suite/types/records.h"

namespace vytrig::filter {

struct Context {
  const suite::types::TestCase* TestCase = nullptr;
  const device::types::DevicePool* DevicePool = nullptr;
};

class TestFilter {
 public:
  virtual ~TestFilter() = default;
  virtual bool Filter(const Context& ctx) const = 0;
};
using TestFilterPtr = std::shared_ptr<const TestFilter>;

// Accepts a test case whose group id is one of groupIds.
TestFilterPtr NewGroupFilter(std::vector<std::string> groupIds);
// Accepts a test case whose id is one of testCaseIds.
TestFilterPtr NewTestCaseFilter(std::vector<std::string> testCaseIds);

}  // namespace vytrig::filter
