// The YAML orchestration file of a suite ("test_orchestrator.yaml") as a
// record: aliases, conditional tests, order constraints between groups and
// the product features a run proves. Parsing checks the record's JSON form
// against the embedded schema. Plain values; not safe for concurrent change.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result/result.h"
#include "vytrig/suite/types/records.h"

namespace vytrig::orchestrator {

struct TestIndicator {
  std::string GroupId;
  std::vector<std::string> CaseIds;  // empty: every test case of the group

  // The case ids, or else the ids of all of `group`'s test cases in order.
  std::vector<std::string> TestCases(const suite::types::TestGroup& group) const;
};

// One entry of an order constraint list: one group, a list of groups, or "*"
// for every selected group the list does not name elsewhere.
struct GroupIndicator {
  std::vector<std::string> TestGroups;
};

// A conditional test: its tests are selected only when Condition is true.
struct Selector {
  std::string Condition;
  std::vector<TestIndicator> Tests;
};

struct Feature {
  std::string Name;
  std::string Value;  // empty reports "supported"
  std::vector<TestIndicator> Tests;       // all must pass
  std::vector<TestIndicator> OneOfTests;  // at least one must pass
  std::string Condition;                  // empty: always applies
  bool IsRequired = false;
  bool IsSupported = false;  // verdict of a run; never read or written
  bool IsTested = false;     // whether the feature's tests ran
};

struct Config {
  std::map<std::string, std::string> Aliases;
  std::vector<Selector> Selection;  // "ConditionalTests" in YAML
  std::vector<std::vector<GroupIndicator>> Order;
  std::vector<Feature> Features;

  // Checks the JSON form against "schemas/yamlStateMachineSchema.json".
  base::Status Validate() const;
};

// The JSON form the schema checks (empty members left out).
nlohmann::ordered_json ToJson(const Config& config);

inline constexpr std::size_t kMaxOrchestrationFileBytes = std::size_t{1} << 20;

// Reads the file's bytes. A file without a YAML document (empty or only
// comments) gives an empty Config and is not checked; otherwise the decoded
// record must pass Validate.
base::Result<Config> ParseConfig(std::string_view yaml);

}  // namespace vytrig::orchestrator
