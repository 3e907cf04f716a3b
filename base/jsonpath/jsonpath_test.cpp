#include "base/jsonpath/jsonpath.h"

#include <gtest/gtest.h>

namespace base::jsonpath {
namespace {

using nlohmann::json;

const json kDoc = json::parse(R"({
  "device": {"id": "d1", "tags": ["a", "b", "c", "d"]},
  "list": [10, 20, 30, 40, 50],
  "books": [
    {"title": "x", "price": 8, "isbn": "1"},
    {"title": "y", "price": 12},
    {"title": "z", "price": 20, "isbn": "3", "limit": 20}
  ],
  "max": 10,
  "odd.key": 1
})");

struct Case {
  const char* name;
  const char* path;
  const char* want;  // JSON text of the answer
};

class Found : public ::testing::TestWithParam<Case> {};

TEST_P(Found, AnswersValue) {
  auto got = Lookup(kDoc, GetParam().path);
  ASSERT_TRUE(got.has_value()) << got.error().What();
  EXPECT_EQ(*got, json::parse(GetParam().want));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Found,
    ::testing::Values(
        Case{"Member", "$.device.id", R"("d1")"},
        Case{"Index", "$.list[1]", "20"},
        Case{"NegativeIndex", "$.list[-1]", "50"},
        Case{"IndexList", "$.list[0,2,-1]", "[10,30,50]"},
        Case{"SliceIncludesBothBounds", "$.list[1:3]", "[20,30,40]"},
        Case{"SliceMissingFirst", "$.list[:1]", "[10,20]"},
        Case{"SliceMissingSecond", "$.list[3:]", "[40,50]"},
        Case{"SliceNegativeBounds", "$.list[-2:-1]", "[40,50]"},
        Case{"SliceClampsEnd", "$.list[3:99]", "[40,50]"},
        Case{"SliceEmptyWhenReversed", "$.list[3:1]", "[]"},
        Case{"Wildcard", "$.list[*]", "[10,20,30,40,50]"},
        Case{"WildcardThenMember", "$.books[*].title", R"(["x","y","z"])"},
        Case{"FanOutSkipsMissing", "$.books[*].isbn", R"(["1","3"])"},
        Case{"FilterLess", "$.books[?(@.price < 12)].title", R"(["x"])"},
        Case{"FilterLessEqual", "$.books[?(@.price <= 12)].title", R"(["x","y"])"},
        Case{"FilterEqualString", "$.books[?(@.title == 'y')].price", "[12]"},
        Case{"FilterEqualDoubleQuoted", "$.books[?(@.title == \"z\")].price", "[20]"},
        Case{"FilterGreaterEqual", "$.books[?(@.price >= 12)].title", R"(["y","z"])"},
        Case{"FilterGreater", "$.books[?(@.price > 12)].title", R"(["z"])"},
        Case{"FilterExistsWord", "$.books[?(@.isbn exists)].title", R"(["x","z"])"},
        Case{"FilterExistsBare", "$.books[?(@.isbn)].title", R"(["x","z"])"},
        Case{"FilterAgainstCurrentPath", "$.books[?(@.price == @.limit)].title", R"(["z"])"},
        Case{"FilterAgainstRootPath", "$.books[?(@.price < $.max)].title", R"(["x"])"},
        Case{"FilterMixedKindsNeverOrdered", "$.books[?(@.title < 5)]", "[]"},
        Case{"FilterQuotedBracketInLiteral", "$.books[?(@.title == ')]')]", "[]"},
        Case{"IndexAfterMember", "$.device.tags[-2]", R"("c")"},
        Case{"RootIndexOnArrayMember", "$.books[0].title", R"("x")"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  const char* path;
  const char* wantInError;
};

class Refused : public ::testing::TestWithParam<BadCase> {};

TEST_P(Refused, GivesClearError) {
  auto got = Lookup(kDoc, GetParam().path);
  ASSERT_FALSE(got.has_value());
  EXPECT_NE(got.error().What().find(GetParam().wantInError), std::string::npos) << got.error().What();
}

INSTANTIATE_TEST_SUITE_P(
    Errors, Refused,
    ::testing::Values(
        BadCase{"NoDollar", "device.id", "must begin with $"},
        BadCase{"Empty", "", "must begin with $"},
        BadCase{"RecursiveDescent", "$..id", "recursive descent"},
        BadCase{"EmptyMember", "$.device.", "empty member name"},
        BadCase{"MissingMember", "$.device.name", "name not found"},
        BadCase{"MemberOfScalar", "$.max.x", "cannot be read from a number"},
        BadCase{"IndexOutOfRange", "$.list[5]", "index out of range: len: 5, idx: 5"},
        BadCase{"NegativeOutOfRange", "$.list[-6]", "index out of range"},
        BadCase{"IndexOfObject", "$.device[0]", "a object has no elements"},
        BadCase{"BadIndex", "$.list[x]", "invalid index 'x'"},
        BadCase{"HugeIndex", "$.list[99999999999999999999]", "invalid index"},
        BadCase{"UnclosedBracket", "$.list[1", "missing ]"},
        BadCase{"UnterminatedFilter", "$.books[?(@.price < 3]", "unterminated filter"},
        BadCase{"UnknownOperator", "$.books[?(@.price != 3)]", "unknown filter operator"},
        BadCase{"BadLiteral", "$.books[?(@.price < abc)]", "invalid literal 'abc'"},
        BadCase{"LiteralOnlyFilter", "$.books[?(3)]", "must test an @ or $ path"},
        BadCase{"Garbage", "$x", "unexpected character 'x'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Path, DollarAloneIsTheDocument) {
  auto got = Lookup(kDoc, "$");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, kDoc);
}

TEST(Path, ParsedOnceAnswersManyDocuments) {
  auto p = Path::Parse("$.a[0]");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(*p->Lookup(json::parse(R"({"a":[1]})")), json(1));
  EXPECT_EQ(*p->Lookup(json::parse(R"({"a":["q"]})")), json("q"));
  EXPECT_FALSE(p->Lookup(json::parse(R"({"b":1})")).has_value());
}

TEST(Path, DeepAndLongInputsDoNotCrash) {
  json deep = 1;
  std::string path = "$";
  for (int i = 0; i < 20000; ++i) {
    json o = json::object();
    o["k"] = std::move(deep);
    deep = std::move(o);
    path += ".k";
  }
  auto got = Lookup(deep, path);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, json(1));
  EXPECT_FALSE(Lookup(deep, std::string(100000, '[')).has_value());
}

}  // namespace
}  // namespace base::jsonpath

namespace base::jsonpath {
namespace {

// Two layers: the upper hides members of the lower.
class TwoLayers : public Root {
 public:
  TwoLayers(nlohmann::json upper, nlohmann::json lower) : upper_(std::move(upper)), lower_(std::move(lower)) {}
  const nlohmann::json* Member(std::string_view name) const override {
    for (const auto* layer : {&upper_, &lower_})
      if (auto it = layer->find(name); it != layer->end()) return &*it;
    return nullptr;
  }
  nlohmann::json Whole() const override {
    ++wholeCalls;
    nlohmann::json out = lower_;
    out.update(upper_);
    return out;
  }
  mutable int wholeCalls = 0;

 private:
  nlohmann::json upper_, lower_;
};

TEST(LayeredRoot, MemberPathsReadLayersWithoutMerging) {
  TwoLayers root(nlohmann::json::parse(R"({"a":{"x":1},"max":5})"),
                 nlohmann::json::parse(R"({"a":{"x":2},"b":[{"v":4},{"v":9}]})"));
  auto p = Path::Parse("$.a.x");
  EXPECT_EQ(*p->Lookup(root), nlohmann::json(1));
  auto filtered = Path::Parse("$.b[?(@.v < $.max)].v");
  EXPECT_EQ(*filtered->Lookup(root), nlohmann::json::parse("[4]"));
  EXPECT_EQ(root.wholeCalls, 0);
  auto missing = Path::Parse("$.c")->Lookup(root);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().What(), "key error: c not found in object");
  auto whole = Path::Parse("$")->Lookup(root);
  EXPECT_EQ((*whole)["a"]["x"], 1);
  EXPECT_EQ(root.wholeCalls, 1);
}

}  // namespace
}  // namespace base::jsonpath
