// The run settings the GUI keeps in memory for the next start of the
// runner, and the runner's "run-suite" arguments made from them. One
// process-wide record behind a lock: Set, Get and CreateRunSuiteArguments
// may be called from any thread and each sees one whole record.
#pragma once

#include <string>
#include <vector>

namespace karrowind::vytargs {

inline constexpr float DefaultTimeoutMultiplier = 1;

struct Args {
  std::string PoolId;
  std::string SuiteId;
  std::vector<std::string> GroupIds;
  std::vector<std::string> CaseIds;
  std::vector<std::string> SkipIds;
  bool StopOnFirstFailure = false;
  float TimeoutMultiplier = DefaultTimeoutMultiplier;
  std::string Userdata = "userdata.json";
  std::string UpdateVyt = "n";
  std::string UpdateManagedPolicy = "n";
  std::string UpgradeTestSuite = "n";
};

Args NewVytArgs();
// Replaces the current settings by a copy of arg.
void Set(const Args& arg);
// A copy of the current settings.
Args Get();
// "run-suite" and the options of the current settings, without the
// program's name; each option and its value are separate arguments.
std::vector<std::string> CreateRunSuiteArguments();

}  // namespace karrowind::vytargs
