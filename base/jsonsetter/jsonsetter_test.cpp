#include "base/jsonsetter/jsonsetter.h"

#include <gtest/gtest.h>

namespace base::jsonsetter {
namespace {

using nlohmann::json;

struct Case {
  const char* name;
  const char* before;  // JSON text; "" for an empty document
  const char* path;
  const char* value;
  const char* after;
};

class Sets : public ::testing::TestWithParam<Case> {};

TEST_P(Sets, WritesAtPath) {
  const Case& c = GetParam();
  json doc = *c.before ? json::parse(c.before) : json();
  auto st = Set(doc, c.path, json::parse(c.value));
  ASSERT_TRUE(st.has_value()) << st.error().What();
  EXPECT_EQ(doc, json::parse(c.after));
}

INSTANTIATE_TEST_SUITE_P(
    PathRules, Sets,
    ::testing::Values(
        Case{"TopLevelKey", R"({"a":1})", "b", "2", R"({"a":1,"b":2})"},
        Case{"ReplacesValue", R"({"a":1})", "a", R"("x")", R"({"a":"x"})"},
        Case{"CreatesObjectsOnTheWay", "{}", "a.b.c", "true", R"({"a":{"b":{"c":true}}})"},
        Case{"EmptyDocumentBecomesObject", "", "a.b", "1", R"({"a":{"b":1}})"},
        Case{"EscapedDotStaysInKey", "{}", R"(a\.b.c)", "1", R"({"a.b":{"c":1}})"},
        Case{"EscapedBackslash", "{}", R"(a\\b)", "1", R"({"a\\b":1})"},
        Case{"IndexIntoExistingArray", R"({"l":[1,2,3]})", "l.1", "9", R"({"l":[1,9,3]})"},
        Case{"IndexPastEndPads", R"({"l":[1]})", "l.3", "9", R"({"l":[1,null,null,9]})"},
        Case{"NewArrayPaddedWithNulls", "{}", "fresh.2", R"("v")", R"({"fresh":[null,null,"v"]})"},
        Case{"AppendToExistingArray", R"({"l":[1,2]})", "l.-1", "3", R"({"l":[1,2,3]})"},
        Case{"AppendCreatesArray", "{}", "l.-1", "3", R"({"l":[3]})"},
        Case{"DigitsAreKeysOfExistingObject", R"({"o":{}})", "o.0", "1", R"({"o":{"0":1}})"},
        Case{"ColonForcesKeyWhenCreating", "{}", "o.:0", "1", R"({"o":{"0":1}})"},
        Case{"ColonForcesKeyForMinusOne", "{}", "o.:-1", "1", R"({"o":{"-1":1}})"},
        Case{"EscapedColonIsText", "{}", R"(\:a)", "1", R"({":a":1})"},
        Case{"ObjectInsideArrayElement", R"({"l":[{"a":1}]})", "l.0.b", "2", R"({"l":[{"a":1,"b":2}]})"},
        Case{"ScalarInTheWayReplaced", R"({"a":5})", "a.b", "1", R"({"a":{"b":1}})"},
        Case{"EmptyDocumentDigitsMakeArray", "", "0", "1", "[1]"},
        Case{"HyphenatedKey", "{}", "thing-name", R"("t")", R"({"thing-name":"t"})"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  const char* before;
  const char* path;
  const char* wantInError;
};

class Refuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(Refuses, LeavesClearError) {
  const BadCase& c = GetParam();
  json doc = json::parse(c.before);
  json copy = doc;
  auto st = Set(doc, c.path, 1);
  ASSERT_FALSE(st.has_value());
  EXPECT_NE(st.error().What().find(c.wantInError), std::string::npos) << st.error().What();
  EXPECT_EQ(doc, copy) << "a refused path must not change the document";
}

INSTANTIATE_TEST_SUITE_P(
    Errors, Refuses,
    ::testing::Values(BadCase{"EmptyPath", "{}", "", "empty"},
                      BadCase{"LoneBackslash", "{}", "a\\", "lone backslash"},
                      BadCase{"KeyOfArray", R"({"l":[1]})", "l.x", "cannot set key x of an array"},
                      BadCase{"HugeIndex", "{}", "l.99999999999", "is larger than"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParsePath, SplitsEscapesAndColons) {
  auto segs = ParsePath(R"(a\.b.:c.\:d.e:f)");
  ASSERT_TRUE(segs.has_value());
  ASSERT_EQ(segs->size(), 4u);
  EXPECT_EQ((*segs)[0].text, "a.b");
  EXPECT_FALSE((*segs)[0].forcedKey);
  EXPECT_EQ((*segs)[1].text, "c");
  EXPECT_TRUE((*segs)[1].forcedKey);
  EXPECT_EQ((*segs)[2].text, ":d");
  EXPECT_FALSE((*segs)[2].forcedKey);
  EXPECT_EQ((*segs)[3].text, "e:f");
}

}  // namespace
}  // namespace base::jsonsetter
