// The values a suite run puts into its state machine's context and the
// suite's states read back: the run's ids, the records it runs over (kept by
// reference, queried through their JSON forms), the runner's services and
// the verdict variables the states write. Seeding happens once before the
// run starts; the context serialises every get and set afterwards.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result/result.h"
#include "vytrig/config/config.h"
#include "vytrig/device/types/types.h"
#include "vytrig/junitreporter/reporter.h"
#include "vytrig/scheduler/scheduler.h"
#include "vytrig/suite/types/records.h"
#include "vytrig/task/task_manager.h"
#include "vytrig/transitions/workflow/context.h"
#include "vytrig/validationnotifier/validation_notifier.h"

namespace vytrig::state {

namespace keys {
inline constexpr const char* kExecutionId = "executionId";
inline constexpr const char* kExecTimestamp = "execTimestamp";
inline constexpr const char* kPool = "pool";
inline constexpr const char* kSuite = "suite";
inline constexpr const char* kUserData = "userData";
inline constexpr const char* kConfig = "config";
inline constexpr const char* kScheduler = "scheduler";
inline constexpr const char* kTaskManager = "taskManager";
inline constexpr const char* kReporter = "reporter";
inline constexpr const char* kValidationNotifier = "validationNotifier";
inline constexpr const char* kSuiteFailed = "suiteFailed";
inline constexpr const char* kQualification = "testSuiteCanBeUsedForQualification";
inline constexpr const char* kDeviceType = "deviceType";
inline constexpr const char* kStopOnFirstFailure = "stop-on-first-failure";
inline constexpr const char* kSpecificTestGroups = "specificTestGroups";
inline constexpr const char* kSpecificTestCases = "specificTestCases";
inline constexpr const char* kHasExecutionErrors = "hasExecutionErrors";
inline constexpr const char* kHasValidationErrors = "hasValidationErrors";
}  // namespace keys

// Everything the suite command seeds.
struct RunValues {
  std::string ExecutionId;
  std::string ExecTimestamp;
  // Shared with the run's tasks; the device-configuration state changes it in
  // place (feature values lower-cased, an unused "hsm" emptied).
  std::shared_ptr<device::types::DevicePool> Pool;
  suite::types::SuitePtr Suite;
  std::shared_ptr<const nlohmann::json> UserData;
  config::ConfigPtr Config;
  scheduler::SchedulerPtr Scheduler;
  task::TaskManagerPtr TaskManager;
  std::shared_ptr<junitreporter::Reporter> Reporter;
  validationnotifier::ValidationNotifierPtr ValidationNotifier;
  bool QualificationFlag = false;
  bool StopOnFirstFailure = false;
  std::vector<std::string> SpecificTestGroups;  // not set in the context when empty
  std::vector<std::string> SpecificTestCases;
};

// The suite record is shared by every state of a run and changed in place:
// each task made over it sets its test cases' report path. Tasks and copies
// are made over it, and its JSON form is taken, under this lock.
std::mutex& SuiteRecordLock();

// Sets every key of RunValues, "suiteFailed" (false) and "deviceType" (the
// connectivity protocol of the pool's first device).
void SeedContext(workflow::Context& ctx, const RunValues& values);

// The pool as the context keeps it: by reference, queried through its JSON form.
workflow::Value PoolValue(std::shared_ptr<device::types::DevicePool> pool);

// Typed reads; a value that is missing or of another type fails with
// "the state machine's context holds no <key>".
base::Result<std::string> Text(const workflow::Context& ctx, const char* key);
bool Flag(const workflow::Context& ctx, const std::string& key);  // false when absent
std::optional<std::vector<std::string>> TextList(const workflow::Context& ctx, const char* key);

template <typename T>
base::Result<std::shared_ptr<T>> Object(const workflow::Context& ctx, const char* key) {
  if (auto object = ctx.Get(key).As<T>()) return object;
  return base::Fail(std::string("the state machine's context holds no ") + key);
}

}  // namespace vytrig::state
