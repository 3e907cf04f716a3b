#include "vytrig/suite/defaults.h"

#include <fmt/format.h>

#include "vytrig/logger/logger.h"
#include "vytrig/suite/version.h"

namespace vytrig::suite {

std::optional<std::string> NewestSuiteKey(const SuiteManager& suites) {
  auto all = suites.ListSuites();
  if (all.empty()) return std::nullopt;
  // The last suite of an ascending sort by version. CompareVersionString is
  // true for equal versions, so it is no strict order to sort with; taking
  // the maximum gives the same suite without that hazard.
  const types::Suite* newest = &all.front();
  for (const auto& s : all) {
    if (!CompareVersionString(s.Version, newest->Version)) newest = &s;
  }
  return newest->Id + "_" + newest->Version;
}

base::Result<std::string> DefaultSuiteKey(const SuiteManager& suites) {
  auto key = NewestSuiteKey(suites);
  if (!key) {
    base::Error err("suite-id not passed");
    logger::Default()->Error("failed to get suiteId", {logger::F("err", err)});
    return base::Fail(err);
  }
  logger::Default()->Info(fmt::format("Using suite: {}", *key));
  return *key;
}

base::Result<std::string> DefaultGroupId(const SuiteManager& suites, const std::string& suiteKey) {
  auto groups = suites.ListGroups(suiteKey);
  if (!groups) {
    logger::Default()->Error("unable to list groups", {logger::F("suiteId", suiteKey), logger::F("err", groups.error())});
    return base::Fail(groups.error());
  }
  if (groups->size() == 1) {
    const std::string& id = groups->front()->Id;
    logger::Default()->Info(fmt::format("Only one group exists, defaulting to group {}", id));
    return id;
  }
  base::Error err("group-id not passed");
  logger::Default()->Error("failed to get groupId", {logger::F("err", err)});
  return base::Fail(err);
}

}  // namespace vytrig::suite
