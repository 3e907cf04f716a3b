#include "base/panic/panic.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace base {
namespace {

TEST(PanicTest, KeepsValueKindAndStack) {
  Panic text("unexpected execution start request");
  EXPECT_TRUE(std::holds_alternative<std::string>(text.GetValue()));
  EXPECT_STREQ(text.what(), "unexpected execution start request");
  EXPECT_FALSE(text.StackTrace().empty());

  Panic err(Error("boom"));
  ASSERT_TRUE(std::holds_alternative<Error>(err.GetValue()));
  EXPECT_EQ(std::get<Error>(err.GetValue()).What(), "boom");
}

TEST(PanicTest, AsPanicDescribesForeignExceptions) {
  auto fromStd = AsPanic(std::make_exception_ptr(std::runtime_error("bad")));
  EXPECT_EQ(std::get<std::string>(fromStd.GetValue()), "bad");
  auto fromInt = AsPanic(std::make_exception_ptr(42));
  ASSERT_TRUE(std::holds_alternative<Panic::Other>(fromInt.GetValue()));
  EXPECT_EQ(std::get<Panic::Other>(fromInt.GetValue()).typeName, "int");
  auto same = AsPanic(std::make_exception_ptr(Panic("p")));
  EXPECT_EQ(std::get<std::string>(same.GetValue()), "p");
}

}  // namespace
}  // namespace base
