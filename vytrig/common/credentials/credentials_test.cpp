#include "vytrig/common/credentials/credentials.h"

#include <gtest/gtest.h>

namespace vytrig::credentials {
namespace {

TEST(GetKezCredentialsTest, ChoosesSourceByMethod) {
  auto file = GetKezCredentials("file", "dev");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->Filename.ends_with("/.kez/credentials"));
  EXPECT_EQ(file->Profile, "dev");
  auto env = GetKezCredentials("environment", "ignored");
  ASSERT_TRUE(env);
  EXPECT_EQ(env->Method, "environment");
  for (const char* bad : {"token", "File", ""}) {
    auto r = GetKezCredentials(bad, "");
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().What(), "invalid method used to input kez credentials");
  }
}

}  // namespace
}  // namespace vytrig::credentials
