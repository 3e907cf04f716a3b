#include "vytrig/common/credentials/credentials.h"
#include "vytrig/common/credentials/v2_provider.h"

#include <gtest/gtest.h>

#include "kez-sdk/kez/credentials/shared_credentials_provider.h"
#include "kez-sdk/kez/credentials/static_provider.h"
#include "base/testing/scoped_env.h"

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

TEST(GetSuiteCredentialsFromKezTest, CopiesTheCurrentValueOrFails) {
  static const char* const kNames[] = {"KEZ_ACCESS_KEY_ID", "KEZ_ACCESS_KEY", "KEZ_SECRET_ACCESS_KEY",
                                       "KEZ_SECRET_KEY", "KEZ_SESSION_TOKEN"};
  base::testing::ScopedEnv env(kNames);
  config::Config conf;
  conf.AuthInfo = std::make_shared<config::Auth>();
  conf.AuthInfo->Method = "environment";
  auto missing = GetSuiteCredentialsFromKez(conf);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().What().find("KEZ_ACCESS_KEY_ID or KEZ_ACCESS_KEY not found"), std::string::npos);

  ::setenv("KEZ_ACCESS_KEY_ID", "AKIDTEST", 1);
  ::setenv("KEZ_SECRET_ACCESS_KEY", "test-secret", 1);
  ::setenv("KEZ_SESSION_TOKEN", "tok", 1);
  auto got = GetSuiteCredentialsFromKez(conf);
  ASSERT_TRUE(got) << got.error().What();
  EXPECT_EQ(got->KezAccessKeyId, "AKIDTEST");
  EXPECT_EQ(got->KezSecretAccessKey, "test-secret");
  EXPECT_EQ(got->KezSessionToken, "tok");

  conf.AuthInfo->Method = "token";
  auto bad = GetSuiteCredentialsFromKez(conf);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().What(), "invalid method used to input kez credentials");
}

TEST(V2CredentialsProviderTest, ReadsTheCacheAndItsExpiry) {
  auto fixed = NewV2CredentialsProvider(kez::credentials::NewStaticCredentials("AKID", "SECRET", "TOKEN"));
  auto got = fixed->Retrieve();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->AccessKeyID, "AKID");
  EXPECT_EQ(got->SecretAccessKey, "SECRET");
  EXPECT_EQ(got->SessionToken, "TOKEN");
  EXPECT_EQ(got->Source, "");
  EXPECT_FALSE(got->CanExpire);  // fixed keys have no expiry

  auto missing = NewV2CredentialsProvider(kez::credentials::NewStaticCredentials("", "", ""));
  auto failed = missing->Retrieve();
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().What().find("EmptyStaticCreds"), std::string::npos) << failed.error().What();
}

}  // namespace
}  // namespace vytrig::credentials
