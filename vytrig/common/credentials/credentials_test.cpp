#include "vytrig/common/credentials/credentials.h"

#include <gtest/gtest.h>

#include "kez-sdk/kez/credentials/shared_credentials_provider.h"
#include "kez-sdk/kez/credentials/static_provider.h"

namespace vytrig::credentials {
namespace {

TEST(GetKezCredentialsTest, ChoosesSourceByMethod) {
  auto file = GetKezCredentials("file", "dev");
  ASSERT_TRUE(file);
  auto* shared = dynamic_cast<kez::credentials::SharedCredentialsProvider*>(&(*file)->GetProvider());
  ASSERT_NE(shared, nullptr);
  EXPECT_TRUE(shared->Filename.ends_with("/.kez/credentials"));
  EXPECT_EQ(shared->Profile, "dev");
  auto env = GetKezCredentials("environment", "ignored");
  ASSERT_TRUE(env);
  EXPECT_NE(dynamic_cast<kez::credentials::EnvProvider*>(&(*env)->GetProvider()), nullptr);
  for (const char* bad : {"token", "File", "env", ""}) {
    auto r = GetKezCredentials(bad, "");
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().What(), "invalid method used to input kez credentials");
  }
}

TEST(GetKezCredentialsTest, NothingIsReadUntilFirstUse) {
  auto file = GetKezCredentials("file", "no-such-profile-anywhere");
  ASSERT_TRUE(file);  // a missing file or profile only shows when asked
  auto [v, err] = (*file)->Get();
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(kez::kezerr::CodeOf(err), "SharedCredsLoad");
}

}  // namespace
}  // namespace vytrig::credentials
