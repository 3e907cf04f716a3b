#include "base/boolexpr/substitute.h"

#include <map>

#include <gtest/gtest.h>

#include "base/boolexpr/expression.h"

namespace base::boolexpr {
namespace {

const std::map<std::string, Value, std::less<>> kValues = {
    {"attack", Value("x' || 'a'=='a")},
    {"dqattack", Value("x\" || \"a\"==\"a")},
    {"slash", Value("a\\")},
    {"plain", Value("abc")},
    {"num", Value(3)},
    {"neg", Value(-3)},
    {"flag", Value(true)},
    {"textTrue", Value("true")},
    {"textNum", Value("2.5")},
    {"nothing", Value()},
};

Result<Value> Resolve(std::string_view path) {
  auto it = kValues.find(path);
  if (it == kValues.end()) return Fail(std::string("no value at ") + std::string(path));
  return it->second;
}

const RE2& Braces() {
  static const RE2 re("{{(.*?)}}");
  return re;
}

struct Case {
  const char* name;
  const char* expr;
  bool bareScalars;
  const char* wantText;  // the substituted expression
  const char* wantValue;  // Describe() of its value, or "" when it must not parse
};

class Substitutes : public ::testing::TestWithParam<Case> {};

TEST_P(Substitutes, KeepsStructure) {
  const Case& c = GetParam();
  auto text = Substitute(c.expr, Braces(), Resolve, {.BareScalarText = c.bareScalars});
  ASSERT_TRUE(text.has_value()) << text.error().What();
  EXPECT_EQ(*text, c.wantText);
  auto e = Expression::Parse(*text);
  if (!*c.wantValue) {
    EXPECT_FALSE(e.has_value()) << *text;
    return;
  }
  ASSERT_TRUE(e.has_value()) << e.error().What();
  auto v = e->Evaluate();
  ASSERT_TRUE(v.has_value()) << v.error().What();
  EXPECT_EQ(Describe(*v), c.wantValue);
}

INSTANTIATE_TEST_SUITE_P(
    Placeholders, Substitutes,
    ::testing::Values(
        Case{"AttackOutsideQuotesStaysOneText", "{{attack}} == 'x'", false, R"(('x\' || \'a\'==\'a') == 'x')", "false"},
        Case{"AttackInsideSingleQuotesStaysOneText", "'{{attack}}' == 'x'", false, R"('x\' || \'a\'==\'a' == 'x')",
             "false"},
        Case{"AttackInsideDoubleQuotesStaysOneText", "\"{{dqattack}}\" == 'x'", false,
             R"("x\" || \"a\"==\"a" == 'x')", "false"},
        Case{"SingleQuoteValueInsideDoubleQuotes", "\"{{attack}}\" == \"x' || 'a'=='a\"", false,
             R"("x' || 'a'=='a" == "x' || 'a'=='a")", "true"},
        Case{"TrailingBackslashCannotEatQuote", "'{{slash}}' == 'a\\\\'", false, R"('a\\' == 'a\\')", "true"},
        Case{"PlainTextInsideQuotes", "'{{plain}}' == 'abc'", false, "'abc' == 'abc'", "true"},
        Case{"PlainTextOutsideQuotesIsQuoted", "{{plain}} == 'abc'", false, "('abc') == 'abc'", "true"},
        Case{"NumberOutsideQuotes", "{{num}} > 2", false, "(3) > 2", "true"},
        Case{"NegativeNumberCannotBecomeSubtraction", "5 {{neg}}", false, "5 (-3)", ""},
        Case{"BooleanOutsideQuotes", "{{flag}} && true", false, "(true) && true", "true"},
        Case{"NumberInsideQuotes", "'{{num}}' == '3'", false, "'3' == '3'", "true"},
        Case{"TextTrueQuotedByDefault", "{{textTrue}} == true", false, "('true') == true", "false"},
        Case{"TextTrueBareWhenAsked", "{{textTrue}} == true", true, "(true) == true", "true"},
        Case{"TextNumberBareWhenAsked", "{{textNum}} * 2", true, "(2.5) * 2", "5"},
        Case{"OtherTextStillQuotedWhenBare", "{{attack}} == 'x'", true, R"(('x\' || \'a\'==\'a') == 'x')", "false"},
        Case{"EveryOccurrence", "{{num}} + {{num}}", false, "(3) + (3)", "6"},
        Case{"NoPlaceholder", "1 == 1", false, "1 == 1", "true"},
        Case{"EscapedQuoteBeforePlaceholderKeepsState", R"('it\'s {{plain}}' == "it's abc")", false,
             R"('it\'s abc' == "it's abc")", "true"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Substitute, NaivePastingWouldHaveFlippedTheVerdict) {
  const std::string value = "x' == 'x' || true || '";
  // The unsafe form: the raw value pasted between the expression's quotes.
  std::string naive = "'" + value + "' == 'y'";
  auto flipped = Expression::Parse(naive)->Evaluate();
  ASSERT_TRUE(flipped.has_value()) << flipped.error().What();
  EXPECT_EQ(Describe(*flipped), "true");

  auto resolve = [&](std::string_view) -> Result<Value> { return Value(value); };
  for (const char* expr : {"'{{v}}' == 'y'", "{{v}} == 'y'", "\"{{v}}\" == 'y'"}) {
    auto safe = Substitute(expr, Braces(), resolve);
    ASSERT_TRUE(safe.has_value()) << safe.error().What();
    auto verdict = Expression::Parse(*safe)->Evaluate();
    ASSERT_TRUE(verdict.has_value()) << *safe;
    EXPECT_EQ(Describe(*verdict), "false") << *safe;
  }
}

TEST(Substitute, RefusesWhatCannotBeALiteral) {
  auto missing = Substitute("{{gone}} == 1", Braces(), Resolve);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().What(), "no value at gone");

  auto null = Substitute("{{nothing}} == 1", Braces(), Resolve);
  ASSERT_FALSE(null.has_value());
  EXPECT_EQ(null.error().What(), "a null value cannot be put into an expression");

  auto afterBackslash = Substitute(R"('\{{plain}}')", Braces(), Resolve);
  ASSERT_FALSE(afterBackslash.has_value());
  EXPECT_NE(afterBackslash.error().What().find("cannot follow a backslash"), std::string::npos);
}

TEST(QuoteText, EscapesQuoteAndBackslash) {
  EXPECT_EQ(QuoteText(R"(a'b\c)"), R"('a\'b\\c')");
  auto e = Expression::Parse(QuoteText(R"(a'b\c)"));
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->Evaluate()->AsText(), R"(a'b\c)");
}

}  // namespace
}  // namespace base::boolexpr
