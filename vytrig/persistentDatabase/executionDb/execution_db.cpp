#include "vytrig/persistentDatabase/executionDb/execution_db.h"

#include <chrono>

namespace vytrig::executiondb {
namespace {

constexpr const char* kExecs = "execs";
constexpr const char* kByState = "execsByState";
const char* const kAllExecFields[] = {"state", "startedMs", "stackTrace", "lastUpdatedMs"};

}  // namespace

std::string ExecutionDb::Now() const {
  if (NowMs) return std::to_string(NowMs());
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return std::to_string(ns / 1000000);
}

base::Status ExecutionDb::InsertNewExecution(const std::string& executionId, const std::string& state) {
  Fields f{{"state", state}, {"startedMs", Now()}};
  return UpdateExecution(executionId, f, true);
}

base::Status ExecutionDb::UpdateExecution(const std::string& executionId, const std::optional<Fields>& assignments,
                                          bool heartbeat) {
  Fields fields = assignments.value_or(Fields{});
  if (heartbeat) fields["lastUpdatedMs"] = Now();
  return db_.Handle->Update([&](dbmanager::Txn& t) -> base::Status {
    if (auto it = fields.find("state"); it != fields.end()) {
      auto current = t.Get(kExecs, executionId + "_state");
      if (current) {
        if (auto st = t.Delete(kByState, *current + "_" + executionId); !st) return st;
      }
      if (auto st = t.Put(kByState, it->second + "_" + executionId, executionId); !st) return st;
    }
    for (const auto& [field, value] : fields) {
      if (auto st = t.Put(kExecs, executionId + "_" + field, value); !st) return st;
    }
    return {};
  });
}

base::Result<std::map<std::string, Fields>> ExecutionDb::GetExecutionsByState(const std::string& state) {
  std::map<std::string, Fields> out;
  auto st = db_.Handle->View([&](dbmanager::Txn& t) -> base::Status {
    auto entries = t.Scan(kByState, state + "_");
    if (!entries) return base::Fail(entries.error());
    for (const auto& [_, id] : *entries) {
      Fields& fields = out[id];
      for (const char* field : kAllExecFields) {
        if (auto v = t.Get(kExecs, id + "_" + field)) fields[field] = *v;
      }
    }
    return {};
  });
  if (!st) return base::Fail(st.error());
  return out;
}

}  // namespace vytrig::executiondb
