#include "karrowind-gui/vytArgs/vyt_args.h"

#include <fmt/format.h>

#include <mutex>

namespace karrowind::vytargs {

namespace {

std::mutex lock;
Args data;  // guarded by lock

std::string Join(const std::vector<std::string>& ids) {
  std::string out;
  for (size_t i = 0; i < ids.size(); ++i) out += (i ? "," : "") + ids[i];
  return out;
}

}  // namespace

Args NewVytArgs() { return Args{}; }

void Set(const Args& arg) {
  std::lock_guard g(lock);
  data = arg;
}

Args Get() {
  std::lock_guard g(lock);
  return data;
}

std::vector<std::string> CreateRunSuiteArguments() {
  Args a = Get();
  std::vector<std::string> out{"run-suite"};
  auto add = [&](const char* option, const std::string& value) {
    out.push_back(option);
    out.push_back(value);
  };
  if (!a.PoolId.empty()) add("--pool-id", a.PoolId);
  if (!a.SuiteId.empty()) add("--suite-id", a.SuiteId);
  if (!a.GroupIds.empty()) add("--group-id", Join(a.GroupIds));
  if (!a.CaseIds.empty()) add("--test-id", Join(a.CaseIds));
  if (!a.SkipIds.empty()) add("--skip-group-id", Join(a.SkipIds));
  if (a.TimeoutMultiplier != 1 && a.TimeoutMultiplier != 0) {
    add("--timeout-multiplier", fmt::format("{:f}", static_cast<double>(a.TimeoutMultiplier)));
  }
  if (!a.Userdata.empty()) add("--userdata", a.Userdata);
  if (!a.UpgradeTestSuite.empty()) add("--upgrade-test-suite", a.UpgradeTestSuite);
  if (!a.UpdateVyt.empty()) add("--update-vyt", a.UpdateVyt);
  if (!a.UpdateManagedPolicy.empty()) add("--update-managed-policy", a.UpdateManagedPolicy);
  if (a.StopOnFirstFailure) out.push_back("--stop-on-first-failure");
  return out;
}

}  // namespace karrowind::vytargs
