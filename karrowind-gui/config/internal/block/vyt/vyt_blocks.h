// The blocks of the "Vyt" namespace: the Kez account (config.json) and the
// run settings (the runner's options kept in memory). Made per request.
#pragma once

#include <string>

#include "karrowind-gui/config/internal/block/internal/block.h"

namespace karrowind::config::block::vyt {

struct KezBlockData {
  std::string Region;
  std::string Method;
  std::string Profile;
};
using KezBlockError = KezBlockData;  // one message per field, same keys

template <class V> void Fields(V& v, KezBlockData& r) {
  v.Text("region", r.Region);
  v.Text("method", r.Method);
  v.Text("profile", r.Profile);
}

class KezBlock : public BlockOf<KezBlockData> {
 public:
  std::vector<file::Type> Files() const override { return {file::Type::ConfigType}; }
  void FromFiles(file::Files& files) override;
  void ToFiles(file::Files& files) override;
  Validation Validate() const override;
};

struct ArgsBlockData {
  bool StopOnFirstFailure = false;
  float TimeoutMultiplier = 0;
  bool RunSpecificGroups = false;
  std::string TestGroupsToRun;
  bool RunSpecificCases = false;
  std::string TestCasesToRun;
  bool SkipSpecificGroups = false;
  std::string TestGroupsToSkip;
};
struct ArgsBlockError {
  std::string StopOnFirstFailure, TimeoutMultiplier, RunSpecificGroups, TestGroupsToRun, RunSpecificCases,
      TestCasesToRun, SkipSpecificGroups, TestGroupsToSkip;
};

template <class V> void Fields(V& v, ArgsBlockData& r) {
  v.Bool("stopOnFirstFailure", r.StopOnFirstFailure);
  v.Float("timeoutMultiplier", r.TimeoutMultiplier);
  v.Bool("runSpecificGroups", r.RunSpecificGroups);
  v.Text("testGroupsToRun", r.TestGroupsToRun);
  v.Bool("runSpecificCases", r.RunSpecificCases);
  v.Text("testCasesToRun", r.TestCasesToRun);
  v.Bool("skipSpecificGroups", r.SkipSpecificGroups);
  v.Text("testGroupsToSkip", r.TestGroupsToSkip);
}
template <class V> void Fields(V& v, ArgsBlockError& r) {
  v.Text("stopOnFirstFailure", r.StopOnFirstFailure);
  v.Text("timeoutMultiplier", r.TimeoutMultiplier);
  v.Text("runSpecificGroups", r.RunSpecificGroups);
  v.Text("testGroupsToRun", r.TestGroupsToRun);
  v.Text("runSpecificCases", r.RunSpecificCases);
  v.Text("testCasesToRun", r.TestCasesToRun);
  v.Text("skipSpecificGroups", r.SkipSpecificGroups);
  v.Text("testGroupsToSkip", r.TestGroupsToSkip);
}

class ArgsBlock : public BlockOf<ArgsBlockData> {
 public:
  std::vector<file::Type> Files() const override { return {file::Type::ArgsType}; }
  void FromFiles(file::Files& files) override;
  void ToFiles(file::Files& files) override;
  Validation Validate() const override;
};

}  // namespace karrowind::config::block::vyt
