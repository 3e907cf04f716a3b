#include "kez-sdk/private/protocol/scalar_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kez::protocol {
namespace {

TEST(FormatFloat, ShortestPlainDecimal) {
  struct Case {
    double v;
    bool single;
    const char* want;
  };
  const Case cases[] = {
      {0.1, false, "0.1"},           {1e21, false, "1000000000000000000000"}, {1e-7, false, "0.0000001"},
      {-2.5, false, "-2.5"},         {3, false, "3"},                         {0.1f, false, "0.10000000149011612"},
      {0.1f, true, "0.1"},           {std::nan(""), false, "NaN"},            {INFINITY, true, "Infinity"},
      {-INFINITY, false, "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.v, c.single), c.want) << c.want;
}

TEST(ParseScalars, AcceptedAndRefusedTexts) {
  for (const char* t : {"1", "t", "T", "TRUE", "true", "True"}) EXPECT_EQ(ParseBool(t), true) << t;
  for (const char* f : {"0", "f", "F", "FALSE", "false", "False"}) EXPECT_EQ(ParseBool(f), false) << f;
  for (const char* bad : {"", "yes", "tRUE", " true"}) {
    auto b = ParseBool(bad);
    ASSERT_FALSE(b) << bad;
    EXPECT_EQ(b.error().What().rfind("ParseBool: parsing \"", 0), 0u);
  }

  EXPECT_EQ(ParseInt("-42"), -42);
  EXPECT_EQ(ParseInt("+7"), 7);
  EXPECT_EQ(ParseInt("9223372036854775807"), std::numeric_limits<int64_t>::max());
  for (const char* bad : {"", "+", "+-1", "1.0", " 1", "1 ", "0x10"}) {
    auto v = ParseInt(bad);
    ASSERT_FALSE(v) << bad;
    EXPECT_EQ(v.error().What(), "not an integer: \"" + std::string(bad) + "\"");
  }
  EXPECT_EQ(ParseInt("9223372036854775808").error().What(), "integer out of range: \"9223372036854775808\"");

  EXPECT_EQ(ParseFloat("1.5e3"), 1500);
  EXPECT_EQ(ParseFloat("+.5"), 0.5);
  EXPECT_EQ(ParseFloat("-0.25"), -0.25);
  EXPECT_TRUE(std::isnan(*ParseFloat("nan")));
  EXPECT_EQ(ParseFloat("-INFINITY"), -INFINITY);
  for (const char* bad : {"", "inf", "1,5", "0x1p3", "1e", "--1"}) EXPECT_FALSE(ParseFloat(bad)) << bad;
  EXPECT_EQ(ParseFloat("1,5").error().What(), "not a number: \"1,5\"");
  EXPECT_EQ(ParseFloat("1e999").error().What(), "number out of range: \"1e999\"");
}

}  // namespace
}  // namespace kez::protocol
