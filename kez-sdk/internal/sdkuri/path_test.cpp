#include "kez-sdk/internal/sdkuri/path.h"

#include <gtest/gtest.h>

namespace kez::internal::sdkuri {
namespace {

TEST(PathJoin, Table) {
  struct Case {
    std::vector<std::string> parts;
    std::string want;
  };
  Case cases[] = {
      {{"/latest", "meta-data/"}, "/latest/meta-data/"},
      {{"/"}, "/"},
      {{}, ""},
      {{"a", "", "b"}, "a/b"},
      {{"/a//b", "./c/../d"}, "/a/b/d"},
      {{"/latest/", "/api/token"}, "/latest/api/token"},
  };
  for (const auto& c : cases) EXPECT_EQ(PathJoin(c.parts), c.want);
}

}  // namespace
}  // namespace kez::internal::sdkuri
