// The assume-role and web-identity providers against a loopback stand-in of
// the security-token service: what each retrieval asks for, how the answer
// becomes credentials and their expiry, and every failure path.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/testing/temp_dir.h"
#include "kez-sdk/kez/credentials/stavikcreds/assume_role_provider.h"
#include "kez-sdk/kez/credentials/stavikcreds/web_identity_provider.h"
#include "kez-sdk/internal/sdkrand/sdkrand.h"
#include "base/clock/clock.h"
#include "kez-sdk/kez/platform/clock.h"
#include "tests/sdkgen/wire_fixture.h"
#include "tests/sdkservices/standins.h"
#include "tests/support/servicestandins/signature_check.h"

namespace {

using namespace std::chrono_literals;
namespace sc = kez::credentials::stavikcreds;
namespace srv = tests::support::scriptedhttp;
using sdkservices::FormFields;
using sdkservices::StavikAnswer;
using sdkservices::StavikError;

const char* kRole = "trinq:kez:grel::123456789012:role/r";
const kez::platform::WallTime kExpiration = kez::platform::WallTime{} + std::chrono::seconds(1893553445);

class RoleProviders : public sdkgentest::Wire {
 protected:
  base::clock::FakeClock clock;  // starts at 1'700'000'000 s
  base::clock::ScopedDefault useClock{clock};

  // The provider the session would make, over the fixture's configuration.
  sc::AssumeRoleProvider& AssumeRole(const std::vector<sc::AssumeRoleOption>& options = {}) {
    sdkgentest::FixedConfigProvider p;
    p.cfg = Cfg();
    creds_ = sc::NewCredentials(p, kRole, options);
    return dynamic_cast<sc::AssumeRoleProvider&>(creds_->GetProvider());
  }
  std::map<std::string, std::string> Sent(size_t i) { return FormFields(server.Requests().at(i).Body); }

  kez::credentials::CredentialsPtr creds_;
};

TEST_F(RoleProviders, AssumeRoleAsksWithEverySettingAndSignsWithTheCallersKeys) {
  server.SetDefault(srv::Reply::Status(200, StavikAnswer("AssumeRole")));
  auto& p = AssumeRole({[](sc::AssumeRoleProvider& p) {
    p.ExternalID = "ext-1";
    p.Policy = "{}";
    p.Tags = {std::make_shared<stavik::Tag>(stavik::Tag().SetKey("k").SetValue("v"))};
    p.TransitiveTagKeys = {"k"};
    p.PolicyTrinqs = {std::make_shared<stavik::PolicyDescriptorType>(
        stavik::PolicyDescriptorType().SetTrinq("trinq:kez:grel::aws:policy/ro"))};
    p.ExpiryWindow = 10s;
  }});
  auto [v, err] = p.Retrieve();
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(v.AccessKeyID, sdkservices::kRoleKeyID);
  EXPECT_EQ(v.SecretAccessKey, sdkservices::kRoleSecret);
  EXPECT_EQ(v.SessionToken, sdkservices::kRoleToken);
  EXPECT_EQ(v.ProviderName, "AssumeRoleProvider");
  EXPECT_EQ(p.ExpiresAt(), kExpiration - 10s);
  EXPECT_FALSE(p.IsExpired());

  const auto r = server.Requests().at(0);
  auto st = tests::support::servicestandins::VerifySignature(r, {"AKID", "SECRET", "r1", "stavik"});
  EXPECT_TRUE(st) << st.error().What();
  const std::string session = std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(clock.Now().time_since_epoch()).count());
  EXPECT_EQ(Sent(0), (std::map<std::string, std::string>{
                         {"Action", "AssumeRole"},
                         {"DurationSeconds", "900"},
                         {"ExternalId", "ext-1"},
                         {"Policy", "{}"},
                         {"PolicyTrinqs.member.1.trinq", "trinq:kez:grel::aws:policy/ro"},
                         {"RoleSessionName", session},
                         {"RoleTrinq", kRole},
                         {"Tags.member.1.Key", "k"},
                         {"Tags.member.1.Value", "v"},
                         {"TransitiveTagKeys.member.1", "k"},
                         {"Version", "2011-06-15"},
                     }));

  clock.Advance(1s);
  ASSERT_EQ(p.Retrieve().second, nullptr);
  EXPECT_EQ(Sent(1).at("RoleSessionName"), session) << "the first retrieval settles the session name";
}

TEST_F(RoleProviders, AssumeRoleJitterShortensTheLifetimeAskedFor) {
  server.SetDefault(srv::Reply::Status(200, StavikAnswer("AssumeRole")));
  auto& p = AssumeRole({[](sc::AssumeRoleProvider& p) {
    p.Duration = 1h;
    p.MaxJitterFrac = 0.5;
  }});
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(p.Retrieve().second, nullptr);
    const int seconds = std::stoi(Sent(i).at("DurationSeconds"));
    EXPECT_GE(seconds, 1800);
    EXPECT_LE(seconds, 3600);
  }
}

// The service's minimum lifetime is 900 seconds: jitter on the default
// duration asks for less, which the client's check refuses before sending.
TEST_F(RoleProviders, AssumeRoleJitterBelowTheMinimumFailsBeforeSending) {
  auto& p = AssumeRole({[](sc::AssumeRoleProvider& p) { p.MaxJitterFrac = 0.5; }});
  kez::internal::sdkrand::SeededRand().Seed(1);
  auto [v, err] = p.Retrieve();
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(kez::kezerr::CodeOf(err), "InvalidParameter");
  EXPECT_NE(err->What().find("AssumeRoleInput.DurationSeconds"), std::string::npos) << err->What();
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(RoleProviders, AssumeRoleMultiFactorCodes) {
  server.SetDefault(srv::Reply::Status(200, StavikAnswer("AssumeRole")));
  int asked = 0;
  struct Case {
    std::string name;
    sc::AssumeRoleOption option;
    std::string wantCode;  // "": the retrieval fails before sending
    std::string wantError;
  };
  const Case cases[] = {
      {"fixed code",
       [](sc::AssumeRoleProvider& p) {
         p.SerialNumber = "serial-0001";
         p.TokenCode = "111111";
         p.TokenProvider = [] { return std::pair<std::string, kez::kezerr::Err>{"222222", nullptr}; };
       },
       "111111", ""},
      {"code from the callback",
       [&](sc::AssumeRoleProvider& p) {
         p.SerialNumber = "serial-0001";
         p.TokenProvider = [&] {
           ++asked;
           return std::pair<std::string, kez::kezerr::Err>{"333333", nullptr};
         };
       },
       "333333", ""},
      {"callback fails",
       [](sc::AssumeRoleProvider& p) {
         p.SerialNumber = "serial-0001";
         p.TokenProvider = [] {
           return std::pair<std::string, kez::kezerr::Err>{"", kez::kezerr::New("DeviceGone", "no device", nullptr)};
         };
       },
       "", "DeviceGone: no device"},
      {"no way to a code", [](sc::AssumeRoleProvider& p) { p.SerialNumber = "serial-0001"; }, "",
       "AssumeRoleTokenNotAvailable: assume role with MFA enabled, but neither TokenCode nor TokenProvider are set"},
  };
  size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& p = AssumeRole({c.option});
    auto [v, err] = p.Retrieve();
    if (c.wantCode.empty()) {
      ASSERT_NE(err, nullptr);
      EXPECT_EQ(err->What(), c.wantError);
      EXPECT_EQ(v.ProviderName, "AssumeRoleProvider");
      EXPECT_TRUE(v.AccessKeyID.empty());
      EXPECT_EQ(server.Requests().size(), sent) << "nothing is sent";
      continue;
    }
    ASSERT_EQ(err, nullptr) << err->What();
    EXPECT_EQ(Sent(sent).at("SerialNumber"), "serial-0001");
    EXPECT_EQ(Sent(sent).at("TokenCode"), c.wantCode);
    ++sent;
  }
  EXPECT_EQ(asked, 1);
}

TEST_F(RoleProviders, AssumeRoleFailuresLeaveTheExpiryAsItWas) {
  auto& p = AssumeRole();
  server.Script({srv::Reply::Status(200, StavikAnswer("AssumeRole")),
                 srv::Reply::Status(403, StavikError("AccessDenied", "not trusted")),
                 srv::Reply::Status(200, StavikAnswer("AssumeRole", false)),
                 srv::Reply::Status(200, StavikAnswer("AssumeRole", true, ""))});
  ASSERT_EQ(p.Retrieve().second, nullptr);
  const auto before = p.ExpiresAt();
  auto [v, err] = p.Retrieve();
  EXPECT_EQ(kez::kezerr::CodeOf(err), "AccessDenied") << "the service's error comes back unchanged";
  EXPECT_EQ(v.ProviderName, "AssumeRoleProvider");
  for (int i = 0; i < 2; ++i) {
    auto [v2, err2] = p.Retrieve();
    ASSERT_NE(err2, nullptr);
    EXPECT_EQ(err2->What(), "AssumeRoleInvalidResponse: the security-token service answered without credentials");
    EXPECT_TRUE(v2.AccessKeyID.empty());
  }
  EXPECT_EQ(p.ExpiresAt(), before);
}

TEST_F(RoleProviders, AClientWithoutContextIsAskedPlainly) {
  struct Plain : sc::AssumeRoler {
    mutable int calls = 0;
    sc::AssumeRoleResult AssumeRole(std::shared_ptr<stavik::AssumeRoleInput> in) const override {
      ++calls;
      EXPECT_EQ(in->RoleTrinq, kRole);
      auto out = std::make_shared<stavik::AssumeRoleOutput>();
      auto c = std::make_shared<stavik::Credentials>();
      c->SetAccessKeyId("A").SetSecretAccessKey("S").SetSessionToken("T").SetExpiration(kExpiration);
      out->SetCredentials(c);
      return {out, nullptr};
    }
  };
  auto client = std::make_shared<Plain>();
  sc::AssumeRoleProvider p;
  p.Client = client;
  p.RoleTrinq = kRole;
  auto [v, err] = p.Retrieve();
  ASSERT_EQ(err, nullptr);
  EXPECT_EQ(client->calls, 1);
  EXPECT_EQ(v.SessionToken, "T");
  EXPECT_EQ(p.Duration, sc::DefaultDuration);
}

class WebIdentity : public RoleProviders {
 protected:
  std::shared_ptr<sc::WebIdentityRoleProvider> Provider(const std::string& session = "",
                                                        const std::vector<sc::WebIdentityOption>& options = {}) {
    return sc::NewWebIdentityRoleProviderWithOptions(std::make_shared<stavik::Stavik>(Cfg()), kRole, session,
                                                     std::make_shared<sc::FetchTokenPath>(tokenFile), options);
  }
  base::testing::TempDir dir;
  std::string tokenFile = dir.Path() + "/token";
};

TEST_F(WebIdentity, TheTokenFileIsReadAtEachRetrievalAndSentUnsigned) {
  server.SetDefault(srv::Reply::Status(200, StavikAnswer("AssumeRoleWithWebIdentity")));
  dir.Write("token", "token-one");
  auto p = Provider("", {[](sc::WebIdentityRoleProvider& p) { p.ExpiryWindow = 1min; }});
  auto [v, err] = p->Retrieve();
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(v.AccessKeyID, sdkservices::kRoleKeyID);
  EXPECT_EQ(v.ProviderName, "WebIdentityCredentials");
  EXPECT_EQ(p->ExpiresAt(), kExpiration - 1min);

  dir.Write("token", "token-two");
  clock.Advance(1s);
  ASSERT_EQ(p->Retrieve().second, nullptr);
  auto first = Sent(0), second = Sent(1);
  EXPECT_EQ(first.at("WebIdentityToken"), "token-one");
  EXPECT_EQ(second.at("WebIdentityToken"), "token-two");
  EXPECT_EQ(first.count("DurationSeconds"), 0u) << "no lifetime is asked for";
  EXPECT_EQ(first.count("Policy"), 0u);
  EXPECT_EQ(first.count("ProviderId"), 0u);
  EXPECT_NE(first.at("RoleSessionName"), second.at("RoleSessionName")) << "a fresh name per retrieval";
  EXPECT_EQ(first.at("RoleTrinq"), kRole);
  for (const auto& r : server.Requests()) EXPECT_FALSE(r.HasHeader("Authorization"));
}

TEST_F(WebIdentity, ARejectedTokenIsRetriedWithinTheRetryCount) {
  dir.Write("token", "t0k3n");
  server.Script({srv::Reply::Status(400, StavikError("InvalidIdentityToken", "not yet")),
                 srv::Reply::Status(200, StavikAnswer("AssumeRoleWithWebIdentity"))});
  auto p = sc::NewWebIdentityRoleProviderWithOptions(
      std::make_shared<stavik::Stavik>(Cfg([](kez::Config& c) { c.WithMaxRetries(1); })), kRole, "named",
      std::make_shared<sc::FetchTokenPath>(tokenFile), {[](sc::WebIdentityRoleProvider& p) { p.Duration = 1h; }});
  auto [v, err] = p->Retrieve();
  ASSERT_EQ(err, nullptr) << err->What();
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(Sent(1).at("RoleSessionName"), "named");
  EXPECT_EQ(Sent(1).at("DurationSeconds"), "3600");
}

TEST_F(WebIdentity, Failures) {
  struct Case {
    std::string name;
    std::vector<srv::Reply> replies;
    bool writeToken;
    std::string wantStart;  // of the error text
  };
  const Case cases[] = {
      {"missing token file", {}, false,
       "WebIdentityErr: failed fetching WebIdentity token: \ncaused by: WebIdentityErr: unable to read file at " +
           tokenFile + "\ncaused by: "},
      {"service refuses", {srv::Reply::Status(403, StavikError("AccessDenied", "no"))}, true,
       "WebIdentityErr: failed to retrieve credentials\ncaused by: AccessDenied: no"},
      {"answer without credentials", {srv::Reply::Status(200, StavikAnswer("AssumeRoleWithWebIdentity", false))}, true,
       "WebIdentityErr: the security-token service answered without credentials"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.writeToken) dir.Write("token", "t0k3n");
    server.Script(c.replies);
    auto p = Provider();
    auto [v, err] = p->Retrieve();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->What().rfind(c.wantStart, 0), 0u) << err->What();
    EXPECT_TRUE(v.Empty()) << "the whole value is empty, its provider name too";
    EXPECT_TRUE(p->IsExpired());
  }
}

TEST_F(WebIdentity, CredentialsWithoutExpirationAreExpiredAtOnce) {
  dir.Write("token", "t0k3n");
  server.Script({srv::Reply::Status(200, StavikAnswer("AssumeRoleWithWebIdentity", true, ""))});
  auto p = Provider();
  auto [v, err] = p->Retrieve();
  ASSERT_EQ(err, nullptr);
  EXPECT_EQ(v.SessionToken, sdkservices::kRoleToken);
  EXPECT_TRUE(p->IsExpired());
}

}  // namespace
