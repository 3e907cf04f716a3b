// Maps the unique id of every running test run to its record, runs hooks
// when a run is stored and removed (the run command connects and
// disconnects the run's devices there), and carries the one-way flag that
// asks every test run to stop. All operations may be called from any
// thread; hooks are registered before concurrent use and run on the
// caller's thread outside the tracker's lock.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/result/result.h"
#include "vytrig/logger/logger.h"
#include "vytrig/vytserver/runtypes/test_run.h"

namespace vytrig::vytserver::testRunTracker {

using TestRunEventHandler = std::function<base::Status(const std::string& uniqueId)>;
using TestRunPtr = std::shared_ptr<runtypes::TestRun>;

class TestRunTracker {
 public:
  virtual ~TestRunTracker() = default;
  virtual base::Status DeleteTestRun(const std::string& uniqueId) = 0;
  virtual base::Result<TestRunPtr> GetTestRun(const std::string& uniqueId) = 0;
  virtual void RegisterTestRunEndHook(TestRunEventHandler handler, bool suppressErrors) = 0;
  virtual void RegisterTestRunStartHook(TestRunEventHandler handler, bool suppressErrors) = 0;
  virtual void SetShouldAllTestRunsStop() = 0;
  virtual bool ShouldAllTestRunsStop() const = 0;
  virtual base::Status StoreTestRun(const std::string& uniqueId, TestRunPtr testRun) = 0;
};

std::shared_ptr<TestRunTracker> NewTestRunTracker(logger::LoggerPtr logger);

}  // namespace vytrig::vytserver::testRunTracker
