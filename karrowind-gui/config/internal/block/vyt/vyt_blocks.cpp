#include "karrowind-gui/config/internal/block/vyt/vyt_blocks.h"

#include "karrowind-gui/config/internal/block/internal/validate.h"

namespace karrowind::config::block::vyt {

void KezBlock::FromFiles(file::Files& files) {
  const auto& c = files.Config->Get();
  data_.Region = c.KezRegion;
  data_.Method = c.AuthInfo.Method;
  data_.Profile = c.AuthInfo.Creds.Profile;
}

void KezBlock::ToFiles(file::Files& files) {
  auto& c = files.Config->Get();
  c.KezRegion = data_.Region;
  c.AuthInfo.Method = data_.Method;
  c.AuthInfo.Creds.Profile = data_.Profile;
}

Validation KezBlock::Validate() const {
  KezBlockError e;
  e.Region = NonEmpty(data_.Region);
  e.Method = OneOf(data_.Method, {"file", "environment"});
  if (data_.Method == "file") e.Profile = NonEmpty(data_.Profile);
  return Result(e);
}

namespace {

std::vector<std::string> IdsWhen(bool on, const std::string& text) {
  if (!on) return {};
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    out.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

std::string Joined(const std::vector<std::string>& ids) {
  std::string out;
  for (size_t i = 0; i < ids.size(); ++i) out += (i ? "," : "") + ids[i];
  return out;
}

}  // namespace

void ArgsBlock::FromFiles(file::Files& files) {
  const auto& a = files.Args->Get();
  data_.StopOnFirstFailure = a.StopOnFirstFailure;
  data_.TimeoutMultiplier = a.TimeoutMultiplier;
  data_.TestGroupsToRun = Joined(a.GroupIds);
  data_.RunSpecificGroups = !data_.TestGroupsToRun.empty();
  data_.TestCasesToRun = Joined(a.CaseIds);
  data_.RunSpecificCases = !data_.TestCasesToRun.empty();
  data_.TestGroupsToSkip = Joined(a.SkipIds);
  data_.SkipSpecificGroups = !data_.TestGroupsToSkip.empty();
}

void ArgsBlock::ToFiles(file::Files& files) {
  auto& a = files.Args->Get();
  a.StopOnFirstFailure = data_.StopOnFirstFailure;
  a.TimeoutMultiplier = data_.TimeoutMultiplier;
  // Written as given: an empty text stores one empty id.
  a.GroupIds = IdsWhen(data_.RunSpecificGroups, data_.TestGroupsToRun);
  a.CaseIds = IdsWhen(data_.RunSpecificCases, data_.TestCasesToRun);
  a.SkipIds = IdsWhen(data_.SkipSpecificGroups, data_.TestGroupsToSkip);
}

Validation ArgsBlock::Validate() const {
  const auto& d = data_;
  ArgsBlockError e;
  e.TimeoutMultiplier = Min(d.TimeoutMultiplier, 1);
  if (d.RunSpecificGroups && d.SkipSpecificGroups) {
    e.RunSpecificGroups = e.SkipSpecificGroups = "Can't run specific groups and skip groups at the same time.";
  }
  if (d.RunSpecificGroups && CommaSplit(d.TestGroupsToRun).empty()) {
    e.TestGroupsToRun = "Must run at least one specific group.";
  }
  if (d.SkipSpecificGroups && CommaSplit(d.TestGroupsToSkip).empty()) {
    e.TestGroupsToSkip = "Must skip at least one specific group.";
  }
  if (d.RunSpecificCases) {
    if (!d.RunSpecificGroups) {
      e.RunSpecificCases = "Can only run specific cases if running specific groups.";
    } else if (CommaSplit(d.TestGroupsToRun).size() != 1) {
      e.RunSpecificCases = "Can only run specific cases if exactly one specific group is chosen.";
    } else if (CommaSplit(d.TestCasesToRun).empty()) {
      e.TestCasesToRun = "Must run at least one specific case.";
    }
  }
  return Result(e);
}

}  // namespace karrowind::config::block::vyt
