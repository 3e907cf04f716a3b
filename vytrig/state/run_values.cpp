#include "vytrig/state/run_values.h"

#include "vytrig/suite/types/json_form.h"

namespace vytrig::state {

using workflow::Value;

std::mutex& SuiteRecordLock() {
  static std::mutex lock;
  return lock;
}

void SeedContext(workflow::Context& ctx, const RunValues& v) {
  ctx.Set(keys::kExecutionId, Value(v.ExecutionId));
  ctx.Set(keys::kExecTimestamp, Value(v.ExecTimestamp));
  ctx.Set(keys::kPool, PoolValue(v.Pool));
  ctx.Set(keys::kSuite, Value::Object(v.Suite, [](const suite::types::Suite& s) {
            std::lock_guard lock(SuiteRecordLock());
            return nlohmann::json(suite::types::ToJson(s));
          }));
  ctx.Set(keys::kUserData, Value::Object(v.UserData, [](const nlohmann::json& u) { return u; }));
  ctx.Set(keys::kConfig, Value::Object(v.Config, [](const config::Config& c) { return nlohmann::json(c.ToJson()); }));
  ctx.Set(keys::kScheduler, Value::Object(v.Scheduler));
  ctx.Set(keys::kTaskManager, Value::Object(v.TaskManager));
  ctx.Set(keys::kReporter, Value::Object(v.Reporter));
  ctx.Set(keys::kValidationNotifier, Value::Object(v.ValidationNotifier));
  ctx.Set(keys::kSuiteFailed, Value(false));
  ctx.Set(keys::kQualification, Value(v.QualificationFlag));
  std::string deviceType;
  if (v.Pool && !v.Pool->Devices.empty()) deviceType = v.Pool->Devices.front().Conn.Protocol;
  ctx.Set(keys::kDeviceType, Value(deviceType));
  ctx.Set(keys::kStopOnFirstFailure, Value(v.StopOnFirstFailure));
  if (!v.SpecificTestGroups.empty()) ctx.Set(keys::kSpecificTestGroups, Value(nlohmann::json(v.SpecificTestGroups)));
  ctx.Set(keys::kSpecificTestCases, Value(nlohmann::json(v.SpecificTestCases)));
}

workflow::Value PoolValue(std::shared_ptr<device::types::DevicePool> pool) {
  return Value::Object(std::move(pool),
                       [](const device::types::DevicePool& p) { return nlohmann::json(device::types::ToJson(p)); });
}

base::Result<std::string> Text(const workflow::Context& ctx, const char* key) {
  auto v = ctx.Get(key);
  if (const auto* j = v.Json(); j && j->is_string()) return j->get<std::string>();
  return base::Fail(std::string("the state machine's context holds no ") + key);
}

bool Flag(const workflow::Context& ctx, const std::string& key) { return ctx.Get(key).Bool().value_or(false); }

std::optional<std::vector<std::string>> TextList(const workflow::Context& ctx, const char* key) {
  auto v = ctx.Get(key);
  const auto* j = v.Json();
  if (!j || !j->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& e : *j) {
    if (e.is_string()) out.push_back(e.get<std::string>());
  }
  return out;
}

}  // namespace vytrig::state
