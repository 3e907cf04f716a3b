// Sessions whose shared profiles or environment name an assumed role, a
// web-identity token file or a single-sign-on login reach their providers
// through credential resolution: the first request a client sends fetches
// the role's credentials from the loopback stand-in, and the client's own
// request is then signed with them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/digest/digest.h"
#include "base/testing/scoped_env.h"
#include "base/testing/temp_dir.h"
#include "kez-sdk/kez/credentials/stavikcreds/web_identity_provider.h"
#include "kez-sdk/kez/session/session.h"
#include "kez-sdk/kez/transport/curl_client.h"
#include "kez-sdk/service/stavik/stavik.h"
#include "tests/sdkservices/standins.h"
#include "tests/support/scriptedhttp/scripted_server.h"
#include "tests/support/servicestandins/signature_check.h"

namespace {

using namespace std::chrono_literals;
namespace srv = tests::support::scriptedhttp;
using sdkservices::FormFields;
using tests::support::servicestandins::VerifySignature;

const char* const kVars[] = {
    "HOME", "KEZ_ACCESS_KEY_ID", "KEZ_ACCESS_KEY", "KEZ_SECRET_ACCESS_KEY", "KEZ_SECRET_KEY", "KEZ_SESSION_TOKEN",
    "KEZ_PROFILE", "KEZ_DEFAULT_PROFILE", "KEZ_REGION", "KEZ_DEFAULT_REGION", "KEZ_CONFIG_FILE",
    "KEZ_SHARED_CREDENTIALS_FILE", "KEZ_WEB_IDENTITY_TOKEN_FILE", "KEZ_ROLE_TRINQ", "KEZ_ROLE_SESSION_NAME",
    "KEZ_SDK_LOAD_CONFIG", "KEZ_CSM_ENABLED", "KEZ_CONTAINER_CREDENTIALS_RELATIVE_URI",
    "KEZ_CONTAINER_CREDENTIALS_FULL_URI", "KEZ_KUVO_METADATA_DISABLED"};

class SessionChain : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", home.Path().c_str(), 1);
    // The stand-ins of both services, answering by operation.
    server.SetResponder([](const srv::RecordedRequest& r) -> std::optional<srv::Reply> {
      if (r.Target.rfind("/federation/credentials", 0) == 0)
        return srv::Reply::Status(200, sdkservices::LumoAnswer(1'893'553'445'000));
      const std::string action = FormFields(r.Body)["Action"];
      return srv::Reply::Status(200, sdkservices::StavikAnswer(action));
    });
  }
  void TearDown() override { server.Stop(); }

  kez::session::Options AtServer(const std::string& profile) {
    kez::session::Options o;
    o.Profile = profile;
    o.SharedConfigState = kez::session::SharedConfigEnabled;
    o.Config.WithEndpoint(server.URL()).WithHTTPClient(std::make_shared<kez::transport::CurlClient>()).WithMaxRetries(0);
    return o;
  }

  // Builds the session, calls GetCallerIdentity through a client made from
  // it, and answers the requests the stand-ins received.
  std::vector<srv::RecordedRequest> CallerIdentity(kez::session::Options o) {
    auto s = kez::session::NewSessionWithOptions(std::move(o));
    EXPECT_TRUE(s) << s.error().What();
    if (!s) return {};
    auto c = stavik::Stavik::New(**s);
    auto [out, err] = c->GetCallerIdentity(nullptr);
    EXPECT_EQ(err, nullptr) << err->What();
    if (!err) {
      EXPECT_EQ(out->Account, "123456789012");
    }
    auto reqs = server.Requests();
    EXPECT_EQ(reqs.size(), 2u);
    if (reqs.size() == 2) {
      // The client's own call carries the role's credentials.
      EXPECT_EQ(FormFields(reqs[1].Body)["Action"], "GetCallerIdentity");
      auto st = VerifySignature(reqs[1], {sdkservices::kRoleKeyID, sdkservices::kRoleSecret, "r1", "stavik"});
      EXPECT_TRUE(st) << st.error().What();
      EXPECT_EQ(reqs[1].Header("X-Vup-Security-Token"), sdkservices::kRoleToken);
    }
    return reqs;
  }

  // A single-sign-on profile "sso" whose cached token expires at the time given.
  void SingleSignOnProfile(const std::string& expiresAt) {
    const std::string url = "https://start.example/portal";
    home.Write(".kez/lumo/cache/" + base::digest::Hex(base::digest::Sha1(url)) + ".json",
               R"({"accessToken":"sso-token","expiresAt":")" + expiresAt + R"("})");
    home.Write(".kez/config", "[profile sso]\nregion = r1\nlumo_account_id = 012345678901\nlumo_region = r2\n"
                              "lumo_role_name = Dev\nlumo_start_url = " + url + "\n");
  }

  base::testing::ScopedEnv env_{kVars};
  base::testing::TempDir home;
  srv::ScriptedServer server;
};

TEST_F(SessionChain, AProfilesRoleIsAssumedWithItsSourceProfilesKeysAndTheMultiFactorCode) {
  home.Write(".kez/credentials", "[base]\nkez_access_key_id = AKIDBASE\nkez_secret_access_key = secretbase\n");
  home.Write(".kez/config",
             "[profile dev]\nregion = r1\nrole_trinq = trinq:kez:grel::123456789012:role/dev\nsource_profile = base\n"
             "external_id = ext-1\nmfa_serial = serial-0001\nduration_seconds = 3600\n");
  auto o = AtServer("dev");
  int asked = 0;
  o.AssumeRoleTokenProvider = [&] {
    ++asked;
    return std::pair<std::string, kez::kezerr::Err>{"654321", nullptr};
  };
  auto reqs = CallerIdentity(std::move(o));
  ASSERT_EQ(reqs.size(), 2u);
  auto st = VerifySignature(reqs[0], {"AKIDBASE", "secretbase", "r1", "stavik"});
  EXPECT_TRUE(st) << st.error().What();
  auto form = FormFields(reqs[0].Body);
  EXPECT_EQ(form["Action"], "AssumeRole");
  EXPECT_EQ(form["RoleTrinq"], "trinq:kez:grel::123456789012:role/dev");
  EXPECT_EQ(form["DurationSeconds"], "3600");
  EXPECT_EQ(form["ExternalId"], "ext-1");
  EXPECT_EQ(form["SerialNumber"], "serial-0001");
  EXPECT_EQ(form["TokenCode"], "654321");
  EXPECT_FALSE(form["RoleSessionName"].empty());
  EXPECT_EQ(asked, 1);
}

TEST_F(SessionChain, AProfilesWebIdentityTokenFileIsExchangedUnsigned) {
  const std::string token = home.Write("token", "web-identity-token");
  home.Write(".kez/config", "[profile web]\nregion = r1\nrole_trinq = trinq:kez:grel::123456789012:role/web\n"
                            "web_identity_token_file = " + token + "\nrole_session_name = web-session\n");
  auto o = AtServer("web");
  o.CredentialsProviderOptions = std::make_shared<kez::session::CredentialsProviderOptions>();
  o.CredentialsProviderOptions->WebIdentityRoleProviderOptions =
      [](kez::credentials::stavikcreds::WebIdentityRoleProvider& p) { p.Duration = 1h; };
  auto reqs = CallerIdentity(std::move(o));
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_FALSE(reqs[0].HasHeader("Authorization"));
  auto form = FormFields(reqs[0].Body);
  EXPECT_EQ(form["Action"], "AssumeRoleWithWebIdentity");
  EXPECT_EQ(form["WebIdentityToken"], "web-identity-token");
  EXPECT_EQ(form["RoleSessionName"], "web-session");
  EXPECT_EQ(form["DurationSeconds"], "3600");
}

TEST_F(SessionChain, TheEnvironmentsWebIdentityTokenFileIsExchanged) {
  setenv("KEZ_WEB_IDENTITY_TOKEN_FILE", home.Write("env-token", "env-token-text").c_str(), 1);
  setenv("KEZ_ROLE_TRINQ", "trinq:kez:grel::123456789012:role/env", 1);
  setenv("KEZ_REGION", "r1", 1);
  auto reqs = CallerIdentity(AtServer(""));
  ASSERT_EQ(reqs.size(), 2u);
  auto form = FormFields(reqs[0].Body);
  EXPECT_EQ(form["WebIdentityToken"], "env-token-text");
  EXPECT_EQ(form["RoleTrinq"], "trinq:kez:grel::123456789012:role/env");
}

TEST_F(SessionChain, ASingleSignOnProfileUsesTheCachedToken) {
  SingleSignOnProfile("2099-01-01T00:00:00Z");
  auto reqs = CallerIdentity(AtServer("sso"));
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].Method, "GET");
  EXPECT_EQ(reqs[0].Target, "/federation/credentials?account_id=012345678901&role_name=Dev");
  EXPECT_EQ(reqs[0].Header("x-vup-lumo_bearer_token"), "sso-token");
  EXPECT_FALSE(reqs[0].HasHeader("Authorization"));
}

TEST_F(SessionChain, AnExpiredSingleSignOnCacheFailsTheCallBeforeAnythingIsSent) {
  SingleSignOnProfile("2001-01-01T00:00:00Z");
  auto s = kez::session::NewSessionWithOptions(AtServer("sso"));
  ASSERT_TRUE(s) << s.error().What();
  auto [out, err] = stavik::Stavik::New(**s)->GetCallerIdentity(nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_NE(err->What().find("LumoProviderInvalidToken"), std::string::npos) << err->What();
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
