#include "kez-sdk/internal/jmespath/jmespath.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kez::internal::jmespath {
namespace {

Value FromJSON(const nlohmann::json& j) {
  if (j.is_null()) return Value();
  if (j.is_boolean()) return Value(j.get<bool>());
  if (j.is_number_integer()) return Value(j.get<int64_t>());
  if (j.is_number()) return Value(j.get<double>());
  if (j.is_string()) return Value(j.get<std::string>());
  if (j.is_array()) {
    Value::List l;
    for (auto& e : j) l.push_back(FromJSON(e));
    return Value(std::move(l));
  }
  std::vector<std::pair<std::string, Value>> es;
  for (auto it = j.begin(); it != j.end(); ++it) es.emplace_back(it.key(), FromJSON(it.value()));
  return Value(std::make_shared<const MapObject>(std::move(es)));
}

const char* kDoc = R"({
  "Reservations": [
    {"Instances": [{"State": {"Name": "running"}}, {"State": {"Name": "pending"}}]},
    {"Instances": [{"State": {"Name": "running"}}]}
  ],
  "KeyPairs": [{"KeyName": "a"}, {"KeyName": "b"}],
  "Empty": [],
  "PasswordData": "secret",
  "NoPassword": "",
  "NextMarker": null,
  "Contents": [{"Key": "k1"}, {"Key": "k2"}, {"Key": "k3"}],
  "Images": [{"State": "available"}, {"State": "available"}],
  "SpotInstanceRequests": [{"Status": {"Code": "fulfilled"}}],
  "ImportSnapshotTasks": [{"SnapshotTaskDetail": {"Status": "completed"}}],
  "Truncated": true,
  "Count": 3,
  "Nested": [[1, 2], [3], 4]
})";

struct Case {
  const char* name;
  const char* expr;
  const char* want;  // JSON of the expected result
};

class JMESPathTable : public ::testing::TestWithParam<Case> {};

TEST_P(JMESPathTable, Answers) {
  auto doc = FromJSON(nlohmann::json::parse(kDoc));
  auto got = Search(GetParam().expr, doc);
  ASSERT_TRUE(got) << got.error().What();
  auto want = FromJSON(nlohmann::json::parse(GetParam().want));
  EXPECT_TRUE(Equal(*got, want, true)) << GetParam().expr << " gave " << got->Debug();
}

INSTANTIATE_TEST_SUITE_P(
    Expressions, JMESPathTable,
    ::testing::Values(
        Case{"nested_projection", "Reservations[].Instances[].State.Name", R"(["running","pending","running"])"},
        Case{"length_of_projection", "length(KeyPairs[].KeyName) > `0`", "true"},
        Case{"length_of_empty", "length(Empty[]) > `0`", "false"},
        Case{"length_of_text", "length(PasswordData) > `0`", "true"},
        Case{"length_of_empty_text", "length(NoPassword) > `0`", "false"},
        Case{"or_falls_back", "NextMarker || Contents[-1].Key", R"("k3")"},
        Case{"or_keeps_first", "PasswordData || Contents[-1].Key", R"("secret")"},
        Case{"negative_index", "Contents[-1].Key", R"("k3")"},
        Case{"positive_index", "Contents[0].Key", R"("k1")"},
        Case{"index_past_end", "Contents[7].Key", "null"},
        Case{"list_state", "Images[].State", R"(["available","available"])"},
        Case{"deep_status", "SpotInstanceRequests[].Status.Code", R"(["fulfilled"])"},
        Case{"nested_detail", "ImportSnapshotTasks[].SnapshotTaskDetail.Status", R"(["completed"])"},
        Case{"wildcard_projection", "Contents[*].Key", R"(["k1","k2","k3"])"},
        Case{"filter", "Reservations[].Instances[?State.Name == 'running'].State.Name", R"([["running"],["running"]])"},
        Case{"flatten", "Nested[]", "[1,2,3,4]"},
        Case{"missing_field", "Nope.Deeper", "null"},
        Case{"boolean_field", "Truncated", "true"},
        Case{"not", "!Truncated", "false"},
        Case{"and", "Truncated && Count", "3"},
        Case{"number_compare", "Count >= `3`", "true"},
        Case{"equality_across_numbers", "Count == `3.0`", "true"},
        Case{"raw_string", "'plain'", R"("plain")"},
        Case{"pipe", "Contents | length(@)", "3"},
        Case{"contains", "contains(Images[].State, 'available')", "true"},
        Case{"object_wildcard", "SpotInstanceRequests[0].*", R"([{"Code":"fulfilled"}])"},
        Case{"quoted_identifier", "\"Count\"", "3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JMESPath, SyntaxErrorsAreErrors) {
  for (const char* bad : {"", "a.", "a[", "a ||", "length(", "a == ", "[1:2]", "a &", "`[`x"}) {
    auto r = Search(bad, Value());
    EXPECT_FALSE(r) << "expression '" << bad << "' was accepted";
  }
}

TEST(JMESPath, FunctionErrors) {
  auto r = Search("length(`5`)", Value());
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().What().find("invalid type for length()"), std::string::npos);
  EXPECT_FALSE(Search("nosuch(@)", Value()));
}

TEST(JMESPath, DeepNestingIsRefusedNotCrashed) {
  std::string deep(100000, '(');
  EXPECT_FALSE(Search(deep, Value()));
}

TEST(JMESPath, StrictEqualityKeepsIntegerAndDoubleApart) {
  EXPECT_FALSE(Equal(Value(int64_t{5}), Value(5.0)));
  EXPECT_TRUE(Equal(Value(int64_t{5}), Value(5.0), true));
  EXPECT_FALSE(Equal(Value(), Value(std::string(""))));
}

}  // namespace
}  // namespace kez::internal::jmespath
