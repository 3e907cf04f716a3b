#include "base/strings/strings.h"

#include <gtest/gtest.h>

namespace {

using namespace base::strings;

TEST(Strings, CaseFoldingTouchesOnlyAscii) {
  EXPECT_EQ(AsciiLower("Content-TYPE 9"), "content-type 9");
  EXPECT_EQ(AsciiLower("\xC3\x84Z"), "\xC3\x84z");
  EXPECT_TRUE(EqualFold("X-Vup-Meta", "x-vup-META"));
  EXPECT_FALSE(EqualFold("abc", "abcd"));
  EXPECT_FALSE(EqualFold("\xC3\x84", "\xC3\xA4")) << "non-ASCII letters are compared as bytes";
  EXPECT_TRUE(EqualFold("", ""));
}

TEST(Strings, Trimming) {
  EXPECT_EQ(TrimSpace(" \t\v\f a b \r\n"), "a b");
  EXPECT_EQ(TrimSpace(" \n "), "");
  EXPECT_EQ(StripExcessSpaces("  a   b  "), "a b");
  EXPECT_EQ(StripExcessSpaces("a\t\tb"), "a\t\tb");
  EXPECT_EQ(StripExcessSpaces("   "), "");
  EXPECT_EQ(StripExcessSpaces(""), "");
}

TEST(Strings, ConcatJoinsInOrder) {
  EXPECT_EQ(Concat({}), "");
  EXPECT_EQ(Concat({"a", "", "bc", std::string(40, 'x')}), "abc" + std::string(40, 'x'));
}

TEST(Strings, HexDigits) {
  EXPECT_EQ(HexDigitValue('0'), 0);
  EXPECT_EQ(HexDigitValue('9'), 9);
  EXPECT_EQ(HexDigitValue('a'), 10);
  EXPECT_EQ(HexDigitValue('F'), 15);
  EXPECT_EQ(HexDigitValue('g'), -1);
  EXPECT_EQ(HexDigitValue('/'), -1);
}

}  // namespace
