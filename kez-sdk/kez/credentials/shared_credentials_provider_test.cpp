#include "kez-sdk/kez/credentials/shared_credentials_provider.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "base/testing/scoped_env.h"
#include "base/testing/temp_dir.h"
#include "kez-sdk/kez/credentials/chain_provider.h"
#include "kez-sdk/kez/credentials/static_provider.h"

namespace kez::credentials {
namespace {

const char* const kVars[] = {"HOME", "KEZ_SHARED_CREDENTIALS_FILE", "KEZ_PROFILE", "KEZ_ACCESS_KEY_ID",
                             "KEZ_ACCESS_KEY", "KEZ_SECRET_ACCESS_KEY", "KEZ_SECRET_KEY", "KEZ_SESSION_TOKEN"};

// Clears the variables the providers read and restores them afterwards.
class SharedCredentialsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", home.Path().c_str(), 1);
  }

  base::testing::ScopedEnv env_{kVars};  // cleared, restored afterwards
  base::testing::TempDir home;
};

constexpr const char* kFile =
    "[default]\nkez_access_key_id = DEFAKID\nkez_secret_access_key = defsecret\n"
    "[tok]\nkez_access_key_id = TOKAKID\nkez_secret_access_key = toksecret\nkez_session_token = tok\n"
    "[nokey]\nkez_access_key_id =\nkez_secret_access_key = s\n"
    "[nosecret]\nkez_access_key_id = A\n";

TEST_F(SharedCredentialsTest, ProfilesOfTheFile) {
  const std::string path = home.Write("creds", kFile);
  struct Case {
    std::string profile;
    std::string code;  // "" for success
    std::string id, token, message;
  };
  const Case cases[] = {
      {"", "", "DEFAKID", "", ""},
      {"tok", "", "TOKAKID", "tok", ""},
      {"missing", "SharedCredsLoad", "", "", "failed to get profile"},
      {"nokey", "SharedCredsAccessKey", "", "", "shared credentials nokey in " + path + " did not contain kez_access_key_id"},
      {"nosecret", "SharedCredsSecret", "", "", "shared credentials nosecret in " + path + " did not contain kez_secret_access_key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    SharedCredentialsProvider p(path, c.profile);
    auto [v, err] = p.Retrieve();
    EXPECT_EQ(v.ProviderName, kSharedCredsProviderName);
    if (c.code.empty()) {
      ASSERT_EQ(err, nullptr) << err->What();
      EXPECT_EQ(v.AccessKeyID, c.id);
      EXPECT_EQ(v.SessionToken, c.token);
      EXPECT_FALSE(p.IsExpired());
    } else {
      ASSERT_NE(err, nullptr);
      EXPECT_EQ(kezerr::CodeOf(err), c.code);
      EXPECT_EQ(kezerr::As<kezerr::Error>(err)->Message(), c.message);
      EXPECT_TRUE(p.IsExpired());
    }
  }
}

TEST_F(SharedCredentialsTest, FileAndProfileComeFromTheEnvironmentThenTheHomeFolder) {
  home.Write(".kez/credentials", "[default]\nkez_access_key_id = HOMEAKID\nkez_secret_access_key = s\n");
  const std::string other = home.Write("other", "[p2]\nkez_access_key_id = ENVFILEAKID\nkez_secret_access_key = s\n");

  SharedCredentialsProvider fromHome("", "");
  auto [v1, e1] = fromHome.Retrieve();
  ASSERT_EQ(e1, nullptr);
  EXPECT_EQ(v1.AccessKeyID, "HOMEAKID");
  EXPECT_EQ(fromHome.Filename, home.Path() + "/.kez/credentials");
  EXPECT_EQ(fromHome.Profile, "default");

  setenv("KEZ_SHARED_CREDENTIALS_FILE", other.c_str(), 1);
  setenv("KEZ_PROFILE", "p2", 1);
  SharedCredentialsProvider fromEnv("", "");
  auto [v2, e2] = fromEnv.Retrieve();
  ASSERT_EQ(e2, nullptr);
  EXPECT_EQ(v2.AccessKeyID, "ENVFILEAKID");
  // Fixed at the first retrieval.
  unsetenv("KEZ_SHARED_CREDENTIALS_FILE");
  EXPECT_EQ(fromEnv.Retrieve().first.AccessKeyID, "ENVFILEAKID");
}

TEST_F(SharedCredentialsTest, UnreadableFileAndMissingHome) {
  SharedCredentialsProvider missing(home / "absent", "default");
  auto [v, err] = missing.Retrieve();
  EXPECT_EQ(kezerr::CodeOf(err), "SharedCredsLoad");
  EXPECT_NE(err->What().find("failed to load shared credentials file"), std::string::npos);
  EXPECT_NE(err->What().find("caused by: FailedRead"), std::string::npos) << err->What();
}

TEST_F(SharedCredentialsTest, ChainTakesTheEnvironmentBeforeTheFile) {
  home.Write(".kez/credentials", "[default]\nkez_access_key_id = FILEAKID\nkez_secret_access_key = s\n");
  auto chain = [] {
    return std::make_shared<ChainProvider>(
        std::vector<std::shared_ptr<Provider>>{std::make_shared<EnvProvider>(),
                                               std::make_shared<SharedCredentialsProvider>("", "")},
        false);
  };
  auto [v1, e1] = chain()->Retrieve();
  ASSERT_EQ(e1, nullptr);
  EXPECT_EQ(v1.ProviderName, kSharedCredsProviderName);

  setenv("KEZ_ACCESS_KEY_ID", "ENVAKID", 1);
  setenv("KEZ_SECRET_ACCESS_KEY", "e", 1);
  auto [v2, e2] = chain()->Retrieve();
  ASSERT_EQ(e2, nullptr);
  EXPECT_EQ(v2.AccessKeyID, "ENVAKID");
  EXPECT_EQ(v2.ProviderName, kEnvProviderName);
}

TEST_F(SharedCredentialsTest, NewSharedCredentialsReadsOnFirstGetOnly) {
  const std::string path = home.Write("creds", kFile);
  auto creds = NewSharedCredentials(path, "tok");
  auto [v, err] = creds->Get();
  ASSERT_EQ(err, nullptr);
  EXPECT_EQ(v.AccessKeyID, "TOKAKID");
  home.Write("creds", "");  // a valid cached value is not read again
  EXPECT_EQ(creds->Get().first.AccessKeyID, "TOKAKID");
  creds->Expire();
  EXPECT_EQ(kezerr::CodeOf(creds->Get().second), "SharedCredsLoad");
}

}  // namespace
}  // namespace kez::credentials
