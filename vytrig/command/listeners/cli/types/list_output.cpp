#include "vytrig/command/listeners/cli/types/list_output.h"

#include <nlohmann/json.hpp>

#include "base/jsonio/json_writer.h"

namespace vytrig::command::listeners::cli::types {
namespace {

using nlohmann::ordered_json;

ordered_json Items(const std::vector<ListSuitesItem>& items) {
  if (items.empty()) return nullptr;
  ordered_json out = ordered_json::array();
  for (const auto& i : items) {
    ordered_json item = ordered_json::object();
    item["id"] = i.Id;
    item["title"] = i.Title;
    item["details"] = i.Details;
    out.push_back(std::move(item));
  }
  return out;
}

std::string Text(const ordered_json& doc) {
  base::jsonio::WriteOptions o;
  o.Indent = "    ";
  o.EscapeHtml = true;
  o.TrailingNewline = true;
  return base::jsonio::Write(doc, o);
}

}  // namespace

ListSuitesOutput MakeListSuitesOutput(const std::vector<suite::types::Suite>& suites) {
  ListSuitesOutput out;
  for (const auto& s : suites) out.Suites.push_back({s.Id + "_" + s.Version, s.Title, s.Details});
  return out;
}

ListGroupsOutput MakeListGroupsOutput(const std::string& suiteKey,
                                      const std::vector<suite::types::TestGroupPtr>& groups) {
  ListGroupsOutput out{suiteKey, {}};
  for (const auto& g : groups) {
    if (g) out.Groups.push_back({g->Id, g->Title, g->Details});
  }
  return out;
}

ListTestCasesOutput MakeListTestCasesOutput(const std::string& suiteKey, const std::string& groupId,
                                            const suite::types::TestCaseList& testCases) {
  ListTestCasesOutput out{suiteKey, groupId, {}};
  for (const auto& t : testCases) {
    if (t) out.TestCases.push_back({t->Id, t->Title, t->Details});
  }
  return out;
}

std::string ToJsonText(const ListSuitesOutput& out) {
  ordered_json doc = ordered_json::object();
  doc["suites"] = Items(out.Suites);
  return Text(doc);
}

std::string ToJsonText(const ListGroupsOutput& out) {
  ordered_json doc = ordered_json::object();
  doc["suiteId"] = out.SuiteId;
  doc["groups"] = Items(out.Groups);
  return Text(doc);
}

std::string ToJsonText(const ListTestCasesOutput& out) {
  ordered_json doc = ordered_json::object();
  doc["suiteId"] = out.SuiteId;
  doc["groupId"] = out.GroupId;
  doc["testcases"] = Items(out.TestCases);
  return Text(doc);
}

}  // namespace vytrig::command::listeners::cli::types
