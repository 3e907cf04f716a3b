#include "vytrig/orchestrator/config.h"

#include <gtest/gtest.h>

namespace vytrig::orchestrator {
namespace {

const char* kFull = R"(Aliases:
  board: "{{device.sku}}"
ConditionalTests:
  - Condition: "'{{board}}' == 'x'"
    Tests:
      - GroupId: g1
        CaseIds: [t1, t2]
Order:
  - - g1
    - [g2, g3]
    - "*"
Features:
  - Name: ota
    Value: v2
    Tests:
      - GroupId: g1
    OneOfTests:
      - GroupId: g2
    Condition: "true"
    IsRequired: true
  - Name: optional-one
Feature: ignored
)";

TEST(ParseConfig, DecodesEveryKey) {
  auto c = ParseConfig(kFull);
  ASSERT_TRUE(c) << c.error().What();
  EXPECT_EQ(c->Aliases.at("board"), "{{device.sku}}");
  ASSERT_EQ(c->Selection.size(), 1u);
  EXPECT_EQ(c->Selection[0].Tests[0].CaseIds, (std::vector<std::string>{"t1", "t2"}));
  ASSERT_EQ(c->Order.size(), 1u);
  ASSERT_EQ(c->Order[0].size(), 3u);
  EXPECT_EQ(c->Order[0][1].TestGroups, (std::vector<std::string>{"g2", "g3"}));
  ASSERT_EQ(c->Features.size(), 2u);
  EXPECT_TRUE(c->Features[0].IsRequired);
  EXPECT_FALSE(c->Features[1].IsRequired);  // without "IsRequired": optional
  EXPECT_EQ(nlohmann::json(ToJson(*c)).dump(),
            nlohmann::json::parse(R"({
    "Aliases": {"board": "{{device.sku}}"},
    "Selection": [{"Condition": "'{{board}}' == 'x'", "Tests": [{"GroupId": "g1", "CaseIds": ["t1", "t2"]}]}],
    "Order": [["g1", ["g2", "g3"], "*"]],
    "Features": [{"Name": "ota", "Value": "v2", "Tests": [{"GroupId": "g1"}], "OneOfTests": [{"GroupId": "g2"}],
                  "Condition": "true", "IsRequired": true},
                 {"Name": "optional-one", "IsRequired": false}]})").dump());
}

TEST(ParseConfig, TextAndOneElementListAreTheSameEntry) {
  auto a = ParseConfig("Order:\n  - - g1\n");
  auto b = ParseConfig("Order:\n  - - [g1]\n");
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(ToJson(*a), ToJson(*b));
  EXPECT_EQ(ToJson(*a).dump(), R"({"Order":[["g1"]]})");
}

TEST(ParseConfig, NoDocumentConfiguresNothing) {
  for (const char* doc : {"", "# only a comment\n  # another\n", "\n\n"}) {
    auto c = ParseConfig(doc);
    ASSERT_TRUE(c) << doc;
    EXPECT_TRUE(c->Order.empty() && c->Selection.empty() && c->Features.empty() && c->Aliases.empty());
  }
}

// A missing "Condition", "Name" or "GroupId" travels as an empty text in the
// checked JSON form, so it fails on its length.
struct BadCase {
  const char* name;
  std::string yaml;
  std::string want;  // part of the error
};

class ParseConfigFails : public ::testing::TestWithParam<BadCase> {};

TEST_P(ParseConfigFails, WithThisError) {
  auto c = ParseConfig(GetParam().yaml);
  ASSERT_FALSE(c);
  EXPECT_NE(c.error().What().find(GetParam().want), std::string::npos) << c.error().What();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseConfigFails,
    ::testing::Values(
        BadCase{"entry_is_mapping", "Order:\n  - - {a: b}\n", "value isn't a string or list of strings"},
        BadCase{"entry_is_nested_list", "Order:\n  - - [[a]]\n", "value isn't a string or list of strings"},
        BadCase{"condition_missing", "ConditionalTests:\n  - Tests:\n      - GroupId: g\n", "2 - The document is not compatible with schema. \n see errors : \n- Selection.0.Condition: String length must be greater than or equal to 1\n"},
        BadCase{"condition_without_tests", "ConditionalTests:\n  - Condition: x\n", "Selection.0: Tests is required"},
        BadCase{"duplicate_entry", "Order:\n  - [g1, g1]\n", "Order.0: array items[0,1] must be unique"},
        BadCase{"empty_constraint", "Order:\n  - []\n", "Order.0: Array must have at least 1 items"},
        BadCase{"empty_group_text", "Order:\n  - [\"\"]\n", "Order.0.0: Does not match a valid configuration format"},
        BadCase{"feature_without_name", "Features:\n  - IsRequired: true\n", "Features.0.Name: String length must be greater than or equal to 1"},
        BadCase{"indicator_without_group", "Features:\n  - Name: f\n    Tests:\n      - CaseIds: [a]\n", "Features.0.Tests.0.GroupId: String length must be greater than or equal to 1"},
        BadCase{"repeated_case_ids", "Features:\n  - Name: f\n    Tests:\n      - GroupId: g\n        CaseIds: [a, a]\n", "CaseIds: array items[0,1] must be unique"},
        BadCase{"is_required_not_boolean", "Features:\n  - Name: f\n    IsRequired: maybe\n", "cannot read the value 'maybe' as a boolean"},
        BadCase{"order_not_a_list", "Order: g1\n", "cannot read the value 'g1' as a list"},
        BadCase{"root_is_text", "just text\n", "as a mapping"},
        BadCase{"malformed_yaml", "Order: [g1\n", "yaml-cpp"},
        BadCase{"deep_nesting", std::string(5000, '[') + std::string(5000, ']'), "yaml-cpp"}),
    [](const auto& info) { return info.param.name; });

TEST(ParseConfig, AliasBombIsBounded) {
  std::string yaml = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  yaml += "b: &b [*a, *a, *a, *a, *a, *a, *a, *a, *a, *a]\n";
  yaml += "c: &c [*b, *b, *b, *b, *b, *b, *b, *b, *b, *b]\n";
  yaml += "Order: [";
  for (int i = 0; i < 2000; ++i) yaml += std::string(i ? "," : "") + "*c";
  yaml += "]\n";
  auto c = ParseConfig(yaml);
  ASSERT_FALSE(c);
}

TEST(ParseConfig, OversizedFileIsRefusedBeforeReading) {
  std::string yaml = "# " + std::string(kMaxOrchestrationFileBytes, 'x') + "\nOrder: [[\"*\"]]\n";
  auto c = ParseConfig(yaml);
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().What(), "the orchestration file is larger than 1048576 bytes");
}

TEST(TestIndicator, CaseIdsOrEveryTestOfTheGroup) {
  suite::types::TestGroup g;
  for (const char* id : {"b", "a"}) {
    auto t = std::make_shared<suite::types::TestCase>();
    t->Id = id;
    g.TestCases.push_back(t);
  }
  EXPECT_EQ((TestIndicator{"g", {}}.TestCases(g)), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ((TestIndicator{"g", {"x"}}.TestCases(g)), (std::vector<std::string>{"x"}));
}

}  // namespace
}  // namespace vytrig::orchestrator
