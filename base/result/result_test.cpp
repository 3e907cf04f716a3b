#include "base/result/result.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "base/result/sys_error.h"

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

inline constexpr ErrorCode kFull{"full"};
inline constexpr ErrorCode kGone{"gone"};

TEST(ErrorTest, CodeIsKeptThroughWrapping) {
  Error inner(kFull, "disk full");
  Error outer = Error::Wrap("write config", Error::Wrap("flush", inner));
  EXPECT_TRUE(inner.Is(kFull));
  EXPECT_TRUE(outer.Is(kFull));
  EXPECT_FALSE(outer.Is(kGone));
  // The code belongs to the error made with it; the wrappers only carry it.
  EXPECT_EQ(inner.Code(), &kFull);
  EXPECT_EQ(outer.Code(), nullptr);

  Error recoded = Error::Wrap(kGone, "cache", outer);
  EXPECT_EQ(recoded.What(), "cache: write config: flush: disk full");
  EXPECT_TRUE(recoded.Is(kGone));
  EXPECT_TRUE(recoded.Is(kFull));
}

TEST(ErrorTest, CodeTravelsWithFailAndCopies) {
  Status st = Fail(kGone, "no such entry");
  ASSERT_FALSE(st);
  Error copy = st.error();
  EXPECT_TRUE(copy.Is(kGone));
  EXPECT_EQ(copy.What(), "no such entry");
  EXPECT_FALSE(Error("no such entry").Is(kGone)) << "the same text is not the same failure";
  Status wrapped = Fail(kFull, "store", copy);
  EXPECT_TRUE(wrapped.error().Is(kFull));
  EXPECT_TRUE(wrapped.error().Is(kGone));
}

TEST(SysErrorTest, NamesTheCallTheSubjectAndTheReason) {
  EXPECT_EQ(SysError("open", "/x/y", ENOENT).What(), "open /x/y: No such file or directory");
  EXPECT_EQ(SysError("socketpair", EMFILE).What(), "socketpair: Too many open files");
}

}  // namespace
}  // namespace base
