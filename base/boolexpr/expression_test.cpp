#include "base/boolexpr/expression.h"

#include <gtest/gtest.h>

namespace base::boolexpr {
namespace {

struct Case {
  const char* name;
  const char* expr;
  Value want;
};

class Evaluates : public ::testing::TestWithParam<Case> {};

TEST_P(Evaluates, ToValue) {
  auto e = Expression::Parse(GetParam().expr);
  ASSERT_TRUE(e.has_value()) << e.error().What();
  auto got = e->Evaluate({{"p", Value(4)}, {"s", Value("abc")}});
  ASSERT_TRUE(got.has_value()) << got.error().What();
  EXPECT_EQ(Describe(*got), Describe(GetParam().want)) << GetParam().expr;
  EXPECT_EQ(got->v.index(), GetParam().want.v.index()) << GetParam().expr;
}

INSTANTIATE_TEST_SUITE_P(
    Operators, Evaluates,
    ::testing::Values(
        Case{"Number", "3.5", 3.5}, Case{"LeadingDotNumber", ".5", 0.5},
        Case{"SingleQuoted", "'a\\'b'", "a'b"}, Case{"DoubleQuoted", "\"a\\\"b\\\\\"", "a\"b\\"},
        Case{"True", "true", true}, Case{"False", "false", false}, Case{"Parameter", "p", 4},
        Case{"EqualNumbers", "1 == 1.0", true}, Case{"EqualTexts", "'a' == \"a\"", true},
        Case{"EqualAcrossTypes", "1 == '1'", false}, Case{"NotEqual", "'a' != 'b'", true},
        Case{"Less", "1 < 2", true}, Case{"LessEqual", "2 <= 2", true}, Case{"Greater", "'b' > 'a'", true},
        Case{"GreaterEqual", "1 >= 2", false}, Case{"RegexMatch", "'abc' =~ '^a.c$'", true},
        Case{"RegexNoMatch", "'abc' !~ 'z'", true}, Case{"InList", "2 in (1, 2, 3)", true},
        Case{"NotInList", "'x' in ('a', 'b')", false}, Case{"InSingleton", "'a' in ('a')", true},
        Case{"And", "true && false", false}, Case{"Or", "false || true", true}, Case{"Not", "!false", true},
        Case{"AndShortCircuits", "false && missing", false}, Case{"OrShortCircuits", "true || missing", true},
        Case{"TernaryThen", "true ? 1 : 2", 1}, Case{"TernaryElse", "false ? 1 : 2", 2},
        Case{"TernaryWithoutElseIsNull", "false ? 1", Value()}, Case{"CoalesceNull", "(false ? 1) ?? 7", 7},
        Case{"CoalesceValue", "3 ?? 7", 3}, Case{"Add", "1 + 2", 3}, Case{"JoinTexts", "'a' + 'b'", "ab"},
        Case{"JoinTextAndNumber", "'v' + 2", "v2"}, Case{"Subtract", "5 - 7", -2}, Case{"Multiply", "3 * 4", 12},
        Case{"Divide", "7 / 2", 3.5}, Case{"Modulo", "7 % 3", 1}, Case{"Power", "2 ** 10", 1024},
        Case{"BitAnd", "6 & 3", 2}, Case{"BitOr", "6 | 3", 7}, Case{"BitXor", "6 ^ 3", 5},
        Case{"BitNot", "~0", -1}, Case{"ShiftLeft", "1 << 4", 16}, Case{"ShiftRight", "-16 >> 2", -4},
        Case{"Negate", "-p", -4},
        // Binding strength, loosest to tightest.
        Case{"MulBeforeAdd", "1 + 2 * 3", 7}, Case{"ParenthesesFirst", "(1 + 2) * 3", 9},
        Case{"SubtractLeftAssoc", "10 - 3 - 2", 5}, Case{"PowerRightAssoc", "2 ** 3 ** 2", 512},
        Case{"PrefixBeforePower", "-2 ** 2", 4}, Case{"AddBeforeShift", "1 << 1 + 1", 4},
        Case{"ShiftBeforeBitwise", "1 | 1 << 2", 5}, Case{"BitwiseBeforeCompare", "6 & 3 == 2", true},
        Case{"CompareBeforeAnd", "1 < 2 && 2 < 3", true}, Case{"AndBeforeOr", "true || true && false", true},
        Case{"OrBeforeTernary", "false || true ? 'y' : 'n'", "y"},
        Case{"TernaryRightAssoc", "false ? 1 : true ? 2 : 3", 2},
        Case{"NotBindsTight", "!true == false", true}, Case{"NonBooleanResult", "p * 2", 8}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  const char* expr;
  const char* wantInError;
  bool atParse;
};

class Fails : public ::testing::TestWithParam<BadCase> {};

TEST_P(Fails, WithClearError) {
  auto e = Expression::Parse(GetParam().expr);
  if (GetParam().atParse) {
    ASSERT_FALSE(e.has_value());
    EXPECT_NE(e.error().What().find(GetParam().wantInError), std::string::npos) << e.error().What();
    return;
  }
  ASSERT_TRUE(e.has_value()) << e.error().What();
  auto got = e->Evaluate();
  ASSERT_FALSE(got.has_value()) << Describe(*got);
  EXPECT_NE(got.error().What().find(GetParam().wantInError), std::string::npos) << got.error().What();
}

INSTANTIATE_TEST_SUITE_P(
    Errors, Fails,
    ::testing::Values(
        BadCase{"Empty", "", "unexpected end", true},
        BadCase{"DanglingOperator", "1 +", "unexpected end", true},
        BadCase{"UnclosedParen", "(1 + 2", "unexpected end", true},
        BadCase{"ExtraToken", "1 2", "unexpected number at offset 2", true},
        BadCase{"UnterminatedText", "'abc", "unterminated text", true},
        BadCase{"UnknownCharacter", "1 # 2", "invalid character '#'", true},
        BadCase{"BadNumber", "1.2.3", "invalid number", true},
        BadCase{"BareName", "device == 'x'", "No parameter 'device' found.", false},
        BadCase{"AndNeedsBooleans", "1 && true", "operator && needs booleans", false},
        BadCase{"NotNeedsBoolean", "!'a'", "operator ! needs a boolean", false},
        BadCase{"OrderMixedTypes", "1 < 'a'", "operator < cannot be applied to number 1 and text 'a'", false},
        BadCase{"SubtractTexts", "'a' - 'b'", "operator - cannot be applied", false},
        BadCase{"DivideByZero", "1 / 0", "division by zero", false},
        BadCase{"ModuloByZero", "1 % 0", "division by zero", false},
        BadCase{"ExponentFormRefused", "1e30", "invalid number", true},
        BadCase{"BitwiseHuge", "(10 ** 30) & 1", "within 64 bits", false},
        BadCase{"ShiftTooFar", "1 << 64", "shift count 64", false},
        BadCase{"BadRegex", "'a' =~ '('", "invalid regular expression", false},
        BadCase{"RegexOnNumber", "1 =~ 'a'", "operator =~ cannot be applied", false},
        BadCase{"TernaryNeedsBoolean", "1 ? 2 : 3", "needs a boolean condition", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Expression, LongFlatChainsWithinHeightLimitEvaluate) {
  std::string text = "1";
  for (int i = 0; i < 900; ++i) text += " + 1";
  auto e = Expression::Parse(text);
  ASSERT_TRUE(e.has_value()) << e.error().What();
  EXPECT_EQ(Describe(*e->Evaluate()), "901");
}

TEST(Expression, ChainsBeyondHeightLimitAreRefused) {
  std::string text = "1";
  for (int i = 0; i < 5000; ++i) text += " + 1";
  auto e = Expression::Parse(text);
  ASSERT_FALSE(e.has_value());
  EXPECT_NE(e.error().What().find("deeper than 1000"), std::string::npos);
  EXPECT_FALSE(Expression::Parse(std::string(100000, '!') + "true").has_value());
  auto parens = Expression::Parse(std::string(200, '(') + "1" + std::string(200, ')'));
  ASSERT_FALSE(parens.has_value());
  EXPECT_NE(parens.error().What().find("deeper than 100"), std::string::npos);
}

}  // namespace
}  // namespace base::boolexpr
