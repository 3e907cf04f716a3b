// The suite repository: finds the suites installed under a root folder,
// checks and reads every definition file, chooses each suite's state machine
// or orchestration file, and answers lookups. Built once; afterwards it only
// answers lookups, from any thread, without a lock. The records it hands out
// are shared with every caller; changes to them are the caller's to order.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result/result.h"
#include "vytrig/suite/types/records.h"

namespace vytrig::suite {

class SuiteManager {
 public:
  virtual ~SuiteManager() = default;

  virtual bool CompareTestSuiteVersionString(std::string_view a, std::string_view b) const = 0;
  // The newest version among the suites with this id; empty when none.
  virtual std::string FindLatestSuiteById(std::string_view id) const = 0;
  // The groups of the suite "<id>_<version>", in folder-name order.
  virtual base::Result<std::vector<types::TestGroupPtr>> ListGroups(std::string_view suiteKey) const = 0;
  // A copy of every suite (sharing groups and test cases with the repository).
  virtual std::vector<types::Suite> ListSuites() const = 0;
  // The test cases of the first group of the suite with that id.
  virtual base::Result<types::TestCaseList> ListTestCases(std::string_view suiteKey,
                                                          std::string_view groupId) const = 0;
  virtual base::Result<types::TestGroupPtr> SearchGroup(std::string_view groupId, std::string_view suiteId,
                                                        std::string_view version) const = 0;
  virtual base::Result<types::SuitePtr> SearchSuites(std::string_view suiteId, std::string_view version) const = 0;
};

// Builds the repository over `root`. Fails when the root is missing, not a
// folder or unreadable, or when a suite has duplicate group ids, duplicate
// test-case ids in a group, a schema violation in "suite.json" or
// "state_machine.json", a broken "test_orchestrator.yaml", or both state
// machine files. Every other problem leaves out the suite, group or test case
// concerned, with a log line on the default logger.
base::Result<std::shared_ptr<SuiteManager>> NewSuiteManager(const std::string& root);

// Writes `content` to "test_orchestrator.yaml" in `folder` (created 0755, or
// replaced).
base::Status SaveStateMachineToFile(std::string_view content, const std::string& folder);

// The orchestration file written into a suite that has neither state machine
// file: every test, no order among groups; the other keys as comments.
extern const std::string_view kDefaultTestOrchestrator;

}  // namespace vytrig::suite
