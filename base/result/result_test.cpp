#include "base/result/result.h"

#include <gtest/gtest.h>

namespace base {
namespace {

Result<int> ParsePositive(int v) {
  if (v <= 0) return Fail("not positive");
  return v;
}

TEST(ErrorTest, WrapChainsTextAndKeepsCause) {
  Error inner("disk full");
  Error outer = Error::Wrap("write config", Error::Wrap("flush", inner));
  EXPECT_EQ(outer.What(), "write config: flush: disk full");
  ASSERT_NE(outer.Cause(), nullptr);
  EXPECT_EQ(outer.Cause()->What(), "flush: disk full");
  EXPECT_EQ(outer.Root().What(), "disk full");
}

TEST(ErrorTest, ResultCarriesValueOrError) {
  EXPECT_EQ(*ParsePositive(3), 3);
  auto r = ParsePositive(-1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().What(), "not positive");
}

}  // namespace
}  // namespace base
