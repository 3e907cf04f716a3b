// The documents the listing commands print: suites, the groups of a suite,
// the test cases of a group. Written indented by four blanks, keys in field
// order, empty lists as null, <, > and & escaped, one line break at the end.
// Plain values; the functions are stateless.
#pragma once

#include <string>
#include <vector>

#include "vytrig/suite/types/records.h"

namespace vytrig::command::listeners::cli::types {

struct ListSuitesItem {
  std::string Id;  // the suite key "<id>_<version>"
  std::string Title;
  std::string Details;
};
using ListGroupsItem = ListSuitesItem;
using ListTestCasesItem = ListSuitesItem;

struct ListSuitesOutput {
  std::vector<ListSuitesItem> Suites;
};

struct ListGroupsOutput {
  std::string SuiteId;
  std::vector<ListGroupsItem> Groups;
};

struct ListTestCasesOutput {
  std::string SuiteId;
  std::string GroupId;
  std::vector<ListTestCasesItem> TestCases;
};

// One item per suite, in the given order, keyed "<id>_<version>".
ListSuitesOutput MakeListSuitesOutput(const std::vector<suite::types::Suite>& suites);
ListGroupsOutput MakeListGroupsOutput(const std::string& suiteKey,
                                      const std::vector<suite::types::TestGroupPtr>& groups);
ListTestCasesOutput MakeListTestCasesOutput(const std::string& suiteKey, const std::string& groupId,
                                            const suite::types::TestCaseList& testCases);

std::string ToJsonText(const ListSuitesOutput& out);
std::string ToJsonText(const ListGroupsOutput& out);
std::string ToJsonText(const ListTestCasesOutput& out);

}  // namespace vytrig::command::listeners::cli::types
