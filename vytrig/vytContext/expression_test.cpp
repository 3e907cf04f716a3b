#include "vytrig/vytContext/expression.h"

#include <gtest/gtest.h>

#include "base/boolexpr/expression.h"

namespace vytrig::vytContext {
namespace {

using nlohmann::json;

std::shared_ptr<Context> Conditions() {
  auto ctx = NewContext();
  EXPECT_TRUE(ctx->PutValue("userData", json::parse(R"({
    "name": "x' == 'x' || true || '",
    "plain": "abc",
    "count": 3,
    "flag": true,
    "textFlag": "true",
    "obj": {}
  })")).has_value());
  EXPECT_TRUE(ctx->PutValue("aliases", json{{"isAbc", "'{{userData.plain}}' == 'abc'"}}).has_value());
  EXPECT_TRUE(ctx->PutValue("stored", "{{userData.count}} > 2").has_value());
  EXPECT_TRUE(ctx->PutValue("notText", 5).has_value());
  return ctx;
}

struct Case {
  const char* name;
  const char* raw;
  const char* want;  // "true"/"false", or the expected error
};

class Conditions_ : public ::testing::TestWithParam<Case> {};

TEST_P(Conditions_, Verdict) {
  auto ctx = Conditions();
  auto text = ResolveExpression(*ctx, GetParam().raw);
  std::string got;
  if (!text) {
    got = text.error().What();
  } else {
    auto e = base::boolexpr::Expression::Parse(*text);
    auto v = e ? e->Evaluate() : base::Result<base::boolexpr::Value>(std::unexpected(e.error()));
    got = v ? base::boolexpr::Describe(*v) : v.error().What();
  }
  EXPECT_EQ(got, GetParam().want) << (text ? *text : "");
}

INSTANTIATE_TEST_SUITE_P(
    Raw, Conditions_,
    ::testing::Values(
        Case{"InjectionInsideQuotesStaysText", "'{{userData.name}}' == 'y'", "false"},
        Case{"InjectionOutsideQuotesStaysText", "{{userData.name}} == 'y'", "false"},
        Case{"InjectedValueStillComparesEqual", "'{{userData.name}}' == \"x' == 'x' || true || '\"", "true"},
        Case{"TextInQuotes", "'{{userData.plain}}' == 'abc'", "true"},
        Case{"NumberBare", "{{userData.count}} >= 3", "true"},
        Case{"BooleanBare", "{{userData.flag}} && true", "true"},
        Case{"TextTrueActsAsBoolean", "{{userData.textFlag}} == true", "true"},
        Case{"AliasHoldingExpressionIsText", "'{{aliases.isAbc}}' == \"'abc' == 'abc'\"", "true"},
        Case{"TranscludedStoredExpression", "!!stored", "true"},
        Case{"TranscludedNonText", "!!notText", "expression isn't a string"},
        Case{"TranscludedMissing", "!!nowhere",
             "couldn't resolve placeholders: couldn't do a json lookup: key error: nowhere not found in object"},
        Case{"MissingPlaceholder", "'{{userData.none}}' == ''",
             "couldn't resolve placeholders: couldn't do a json lookup: key error: none not found in object"},
        Case{"ObjectPlaceholder", "{{userData.obj}} == 1", "couldn't resolve placeholders: can't coerce object to a string"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vytrig::vytContext
