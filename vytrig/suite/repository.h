// The one SuiteManager implementation: the suites found under one root,
// filed under "<suiteId>_<version>". Internal to the package; callers use
// NewSuiteManager. Read-only after construction, so lookups need no lock.
#pragma once

#include <map>
#include <string>

#include "vytrig/suite/suite_manager.h"

namespace vytrig::suite::detail {

class Repository : public SuiteManager {
 public:
  Repository(std::string location, std::map<std::string, types::SuitePtr, std::less<>> suites)
      : location_(std::move(location)), suitesMap_(std::move(suites)) {}

  bool CompareTestSuiteVersionString(std::string_view a, std::string_view b) const override;
  std::string FindLatestSuiteById(std::string_view id) const override;
  base::Result<std::vector<types::TestGroupPtr>> ListGroups(std::string_view suiteKey) const override;
  std::vector<types::Suite> ListSuites() const override;
  base::Result<types::TestCaseList> ListTestCases(std::string_view suiteKey, std::string_view groupId) const override;
  base::Result<types::TestGroupPtr> SearchGroup(std::string_view groupId, std::string_view suiteId,
                                                std::string_view version) const override;
  base::Result<types::SuitePtr> SearchSuites(std::string_view suiteId, std::string_view version) const override;

 private:
  std::string location_;
  std::map<std::string, types::SuitePtr, std::less<>> suitesMap_;
};

// Loads every suite under `root` into `suites` (the scan of NewSuiteManager).
base::Status Scan(const std::string& root, std::map<std::string, types::SuitePtr, std::less<>>& suites);

}  // namespace vytrig::suite::detail
