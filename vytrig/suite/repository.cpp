#include "vytrig/suite/repository.h"

#include <fmt/format.h>

#include "vytrig/logger/logger.h"
#include "vytrig/suite/files.h"
#include "vytrig/suite/version.h"

namespace vytrig::suite {
namespace detail {

bool Repository::CompareTestSuiteVersionString(std::string_view a, std::string_view b) const {
  return CompareVersionString(a, b);
}

std::string Repository::FindLatestSuiteById(std::string_view id) const {
  std::string newest;
  for (const auto& [key, s] : suitesMap_) {
    if (s->Id == id && CompareVersionString(newest, s->Version)) newest = s->Version;
  }
  return newest;
}

base::Result<std::vector<types::TestGroupPtr>> Repository::ListGroups(std::string_view suiteKey) const {
  auto it = suitesMap_.find(suiteKey);
  if (it == suitesMap_.end()) return base::Fail(fmt::format("suite with id '{}' does not exist", suiteKey));
  return it->second->Groups;
}

std::vector<types::Suite> Repository::ListSuites() const {
  std::vector<types::Suite> out;
  out.reserve(suitesMap_.size());
  for (const auto& [key, s] : suitesMap_) out.push_back(*s);
  return out;
}

base::Result<types::TestCaseList> Repository::ListTestCases(std::string_view suiteKey, std::string_view groupId) const {
  auto it = suitesMap_.find(suiteKey);
  if (it == suitesMap_.end()) return base::Fail(fmt::format("suite with id '{}' does not exist", suiteKey));
  for (const auto& g : it->second->Groups) {
    if (g->Id == groupId) return g->TestCases;
  }
  return base::Fail(fmt::format("group with id '{}' does not exist", groupId));
}

base::Result<types::TestGroupPtr> Repository::SearchGroup(std::string_view groupId, std::string_view suiteId,
                                                          std::string_view version) const {
  auto s = SearchSuites(suiteId, version);
  if (!s) return base::Fail(s.error());
  for (const auto& g : (*s)->Groups) {
    if (g->Id == groupId) return g;
  }
  return base::Fail(fmt::format("group with id '{}' in suite '{}_{}' does not exist", groupId, suiteId, version));
}

base::Result<types::SuitePtr> Repository::SearchSuites(std::string_view suiteId, std::string_view version) const {
  auto it = suitesMap_.find(fmt::format("{}_{}", suiteId, version));
  if (it == suitesMap_.end()) return base::Fail(fmt::format("suite with id '{}_{}' does not exist", suiteId, version));
  return it->second;
}

}  // namespace detail

base::Result<std::shared_ptr<SuiteManager>> NewSuiteManager(const std::string& root) {
  auto log = logger::Default();
  bool isDir = false;
  base::Error statError;
  if (detail::Stat(root, &isDir, &statError) != 0) {
    log->Error("Not a valid location to suite", {logger::F("root", root), logger::F("err", statError)});
    return base::Fail(statError);
  }
  if (!isDir) {
    log->Error("Not a valid location to suite", {logger::F("root", root), logger::F("err", "Location is not a directory")});
    return base::Fail("not a valid location because root is not a directory");
  }
  std::map<std::string, types::SuitePtr, std::less<>> suites;
  if (auto st = detail::Scan(root, suites); !st) return base::Fail(st.error());
  return std::shared_ptr<SuiteManager>(std::make_shared<detail::Repository>(root, std::move(suites)));
}

}  // namespace vytrig::suite
