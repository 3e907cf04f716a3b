// The single-sign-on provider against a loopback stand-in of the portal,
// with the token cache under a temporary HOME: which cache file it reads,
// when a token counts as expired or invalid, and how the portal's answers
// become credentials.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/digest/digest.h"
#include "base/testing/scoped_env.h"
#include "base/testing/temp_dir.h"
#include "kez-sdk/kez/credentials/lumocreds/provider.h"
#include "base/clock/clock.h"
#include "kez-sdk/kez/platform/clock.h"
#include "tests/sdkgen/wire_fixture.h"
#include "tests/sdkservices/standins.h"

namespace {

using namespace std::chrono_literals;
namespace lc = kez::credentials::lumocreds;
namespace srv = tests::support::scriptedhttp;

const char* kStartURL = "https://start.example/portal";
const char* const kHomeVar[] = {"HOME"};

class LumoProvider : public sdkgentest::Wire {
 protected:
  void SetUp() override {
    Wire::SetUp();
    setenv("HOME", home.Path().c_str(), 1);
  }

  // A cache file for the start URL, named as the login tool names it.
  void Cache(const std::string& body, const std::string& url = kStartURL) {
    home.Write(".kez/lumo/cache/" + base::digest::Hex(base::digest::Sha1(url)) + ".json", body);
  }
  std::shared_ptr<lc::Provider> Provider(const std::string& url = kStartURL) {
    creds_ = lc::NewCredentialsWithClient(std::make_shared<lumo::Lumo>(Cfg()), "012345678901", "Dev", url);
    return std::shared_ptr<lc::Provider>(creds_, dynamic_cast<lc::Provider*>(&creds_->GetProvider()));
  }

  base::testing::ScopedEnv env_{kHomeVar};
  base::testing::TempDir home;
  base::clock::FakeClock clock;  // starts at 1'700'000'000 s
  base::clock::ScopedDefault useClock{clock};
  kez::credentials::CredentialsPtr creds_;
};

TEST_F(LumoProvider, ACachedTokenIsExchangedForTheRolesCredentials) {
  Cache(R"({"ACCESSTOKEN":"other","accessToken":"cached-token","expiresAt":"2023-11-14T23:13:20Z",)"
        R"("region":"r9","startUrl":"x","extra":1})");
  server.Script({srv::Reply::Status(200, sdkservices::LumoAnswer(1'700'000'900'500))});
  auto p = Provider();
  auto [v, err] = p->Retrieve();
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(v.AccessKeyID, sdkservices::kRoleKeyID);
  EXPECT_EQ(v.SecretAccessKey, sdkservices::kRoleSecret);
  EXPECT_EQ(v.SessionToken, sdkservices::kRoleToken);
  EXPECT_EQ(v.ProviderName, "LumoProvider");
  EXPECT_EQ(p->ExpiresAt(), kez::platform::WallTime{} + 1'700'000'900'500ms);
  EXPECT_FALSE(p->IsExpired());
  ASSERT_EQ(server.Requests().size(), 1u);
  const auto r = server.Requests()[0];
  EXPECT_EQ(r.Target, "/federation/credentials?account_id=012345678901&role_name=Dev");
  EXPECT_EQ(r.Header("x-vup-lumo_bearer_token"), "cached-token") << "an exact key wins over another case";
  EXPECT_FALSE(r.HasHeader("Authorization"));
}

TEST_F(LumoProvider, UnusableCachesFailBeforeThePortalIsAsked) {
  struct Case {
    std::string name;
    std::string body;  // "" writes no file
    std::string url;
    bool hasCause;
    std::string cause;  // start of the cause's text
  };
  const Case cases[] = {
      {"no file", "", kStartURL, true, "open "},
      {"same URL with a trailing slash names another file", R"({"accessToken":"t","expiresAt":"2030-01-01T00:00:00Z"})",
       std::string(kStartURL) + "/", true, "open "},
      {"expired a second ago", R"({"accessToken":"t","expiresAt":"2023-11-14T22:13:19Z"})", kStartURL, false, ""},
      {"no expiry", R"({"accessToken":"t"})", kStartURL, false, ""},
      {"empty token", R"({"accessToken":"","expiresAt":"2030-01-01T00:00:00Z"})", kStartURL, false, ""},
      {"expiry not RFC 3339", R"({"accessToken":"t","expiresAt":"tomorrow"})", kStartURL, true,
       "expected RFC3339 timestamp: "},
      {"null expiry", R"({"accessToken":"t","expiresAt":null})", kStartURL, true, "expected RFC3339 timestamp: "},
      {"expiry a number", R"({"accessToken":"t","expiresAt":5})", kStartURL, true, ""},
      {"not JSON", "{accessToken", kStartURL, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(home.Path() + "/.kez");
    if (!c.body.empty()) Cache(c.body);
    auto [v, err] = Provider(c.url)->Retrieve();
    ASSERT_NE(err, nullptr);
    auto coded = kez::kezerr::As<kez::kezerr::Error>(err);
    ASSERT_NE(coded, nullptr);
    EXPECT_EQ(coded->Code(), "LumoProviderInvalidToken");
    EXPECT_EQ(coded->Message(), "the Lumo session has expired or is invalid");
    if (c.hasCause) {
      ASSERT_NE(coded->OrigErr(), nullptr);
      EXPECT_EQ(coded->OrigErr()->What().rfind(c.cause, 0), 0u) << coded->OrigErr()->What();
    } else {
      EXPECT_EQ(coded->OrigErr(), nullptr) << err->What();
    }
    EXPECT_EQ(err->What().find("\"t\""), std::string::npos) << "the token never shows in an error";
    EXPECT_TRUE(v.Empty());
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(LumoProvider, ATokenIsValidAtTheInstantItExpires) {
  Cache(R"({"accessToken":"t","expiresAt":"2023-11-14T23:13:20+01:00"})");
  server.Script({srv::Reply::Status(200, sdkservices::LumoAnswer(0))});
  auto p = Provider();
  auto [v, err] = p->Retrieve();
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_TRUE(p->IsExpired()) << "an expiration of 0 expires the credentials at once";
}

TEST_F(LumoProvider, ThePortalsAnswersComeBackUnchanged) {
  Cache(R"({"accessToken":"t","expiresAt":"2030-01-01T00:00:00Z"})");
  server.Script({srv::Reply::Status(401, R"({"message":"token revoked"})").Header("X-Vupn-Errortype", "UnauthorizedException"),
                 srv::Reply::Status(200, "{}")});
  auto p = Provider();
  auto [v, err] = p->Retrieve();
  EXPECT_NE(kez::kezerr::AsShared<lumo::UnauthorizedException>(err), nullptr) << (err ? err->What() : "");
  EXPECT_TRUE(v.Empty());
  auto [v2, err2] = p->Retrieve();
  ASSERT_NE(err2, nullptr);
  EXPECT_EQ(err2->What(), "LumoProviderInvalidResponse: the single-sign-on portal answered without role credentials");
  EXPECT_TRUE(p->IsExpired());
}

TEST(LumoCache, LocationAndFileName) {
  const char* const home[] = {"HOME"};
  base::testing::ScopedEnv env(home);
  setenv("HOME", "/home/u/", 1);
  EXPECT_EQ(lc::CacheLocation(), "/home/u/.kez/lumo/cache");
  unsetenv("HOME");
  EXPECT_EQ(lc::CacheLocation(), ".kez/lumo/cache") << "under the working folder";
  EXPECT_EQ(lc::CacheFileName("https://start.example/portal"),
            base::digest::Hex(base::digest::Sha1("https://start.example/portal")) + ".json");
  EXPECT_EQ(lc::CacheFileName("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d.json");
}

}  // namespace
