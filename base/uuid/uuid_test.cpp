#include "base/uuid/uuid.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <set>

namespace base::uuid {
namespace {

TEST(UuidTest, VersionsAndUniqueness) {
  const RE2 v1("[0-9a-f]{8}-[0-9a-f]{4}-1[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  const RE2 v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    auto a = NewV1();
    auto b = NewV4();
    EXPECT_TRUE(RE2::FullMatch(a, v1)) << a;
    EXPECT_TRUE(RE2::FullMatch(b, v4)) << b;
    seen.insert(a);
    seen.insert(b);
  }
  EXPECT_EQ(seen.size(), 400u);
}

}  // namespace
}  // namespace base::uuid
