#include "kez-sdk/kez/credentials/kuvorolecreds/provider.h"

#include <gtest/gtest.h>

namespace kez::credentials::kuvorolecreds {
namespace {

TEST(SplitRoleList, LinesAsTheServiceWritesThem) {
  struct Case {
    std::string body;
    std::vector<std::string> roles;
  };
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\n", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"\n", {""}},
      {"a\n\nb", {"a", "", "b"}},
      {std::string(64 * 1024, 'r'), {std::string(64 * 1024, 'r')}},
  };
  for (const auto& c : cases) {
    auto roles = SplitRoleList(c.body);
    ASSERT_TRUE(roles) << c.body.substr(0, 20);
    EXPECT_EQ(*roles, c.roles) << c.body.substr(0, 20);
  }
  auto tooLong = SplitRoleList("ok\n" + std::string(64 * 1024 + 1, 'r'));
  ASSERT_FALSE(tooLong);
  EXPECT_EQ(tooLong.error().What(), "a line is longer than 65536 bytes");
}

}  // namespace
}  // namespace kez::credentials::kuvorolecreds
