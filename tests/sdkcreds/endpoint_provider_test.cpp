// The credentials-endpoint provider against a scripted loopback endpoint:
// static and expiring answers, the Authorization header, error answers of
// every shape, malformed answers, and what debug dumps may show.
#include <gtest/gtest.h>

#include "kez-sdk/kez/credentials/credentials.h"
#include "kez-sdk/kez/credentials/endpointcreds/provider.h"
#include "tests/sdkcreds/creds_fixture.h"
#include "tests/support/scriptedhttp/scripted_server.h"

namespace sdkcreds {
namespace {

namespace ep = kez::credentials::endpointcreds;
namespace sh = tests::support::scriptedhttp;

class EndpointProvider : public CredsTest {
 protected:
  std::shared_ptr<ep::Provider> Provider(std::function<void(ep::Provider&)> option = {},
                                         std::function<void(kez::Config&)> tweak = {}) {
    kez::Config cfg = LoopbackConfig();
    cfg.WithMaxRetries(0);
    if (tweak) tweak(cfg);
    std::vector<std::function<void(ep::Provider&)>> options;
    if (option) options.push_back(option);
    return ep::NewProviderClient(cfg, kez::defaults::Handlers(), server.URL() + "/v2/creds?id=7", options);
  }

  sh::ScriptedServer server;
};

TEST_F(EndpointProvider, AnAnswerWithoutExpirationIsKeptForGood) {
  server.SetDefault(sh::Reply::Status(200, R"({"AccessKeyId":"EPAKID","SecretAccessKey":"epsecret","Token":"eptoken"})"));
  auto p = Provider([](ep::Provider& p) { p.AuthorizationToken = "Basic abc=="; });
  EXPECT_TRUE(p->IsExpired()) << "nothing retrieved yet";
  auto creds = kez::credentials::NewCredentials(p);
  for (int i = 0; i < 3; ++i) {
    auto [v, err] = creds->Get();
    ASSERT_EQ(err, nullptr) << err->What();
    EXPECT_EQ(v.AccessKeyID, "EPAKID");
    EXPECT_EQ(v.SecretAccessKey, "epsecret");
    EXPECT_EQ(v.SessionToken, "eptoken");
    EXPECT_EQ(v.ProviderName, "CredentialsEndpointProvider");
  }
  EXPECT_FALSE(p->IsExpired());
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u) << "never fetched again";
  EXPECT_EQ(reqs[0].Method, "GET");
  EXPECT_EQ(reqs[0].Target, "/v2/creds?id=7");
  EXPECT_EQ(reqs[0].Header("Accept"), "application/json");
  EXPECT_EQ(reqs[0].Header("Authorization"), "Basic abc==") << "sent unchanged";
}

TEST_F(EndpointProvider, AnExpiringAnswerHonoursTheWindow) {
  ManualClock clock;
  server.Script({sh::Reply::Status(200, R"({"AccessKeyId":"A1","SecretAccessKey":"s","Expiration":")" +
                                            RFC3339(clock.Now() + 10min) + R"("})"),
                 sh::Reply::Status(200, R"({"AccessKeyId":"A2","SecretAccessKey":"s","Expiration":null})")});
  auto p = Provider([](ep::Provider& p) { p.ExpiryWindow = 5min; });
  auto creds = kez::credentials::NewCredentials(p);
  EXPECT_EQ(creds->Get().first.AccessKeyID, "A1");
  EXPECT_EQ(p->ExpiresAt(), clock.Now() + 5min);
  clock.Advance(4min + 59s);
  EXPECT_EQ(creds->Get().first.AccessKeyID, "A1");
  clock.Advance(2s);
  EXPECT_EQ(creds->Get().first.AccessKeyID, "A2");
  EXPECT_FALSE(p->IsExpired()) << "a null expiration makes the provider static";
  EXPECT_EQ(server.Requests().size(), 2u);
  EXPECT_FALSE(server.Requests()[0].HasHeader("Authorization")) << "no token, no header";
}

TEST_F(EndpointProvider, FailedRetrievals) {
  struct Case {
    const char* name;
    sh::Reply reply;
    std::string text;     // the whole error text, or its start when `prefix`
    bool prefix;
    int causeStatus;      // status of the cause when it is a request failure, else 0
  };
  const Case cases[] = {
      {"error document", sh::Reply::Status(403, R"({"code":"AccessDenied","message":"not for you"})"),
       "CredentialsEndpointError: failed to load credentials\ncaused by: AccessDenied: not for you", false, 0},
      {"error without body", sh::Reply::Status(500, ""),
       "CredentialsEndpointError: failed to load credentials\ncaused by: SerializationError: failed to decode error "
       "message\n\tstatus code: 500, request id: \ncaused by: UnmarshalError: error message missing",
       true, 500},
      {"error body not JSON", sh::Reply::Status(502, "<html>bad gateway</html>"),
       "CredentialsEndpointError: failed to load credentials\ncaused by: SerializationError: failed to decode error "
       "message",
       true, 502},
      {"answer not JSON", sh::Reply::Status(200, R"({"AccessKeyId":"A","SecretAccessKey":"epsecret",)"),
       "CredentialsEndpointError: failed to load credentials\ncaused by: SerializationError: failed to decode "
       "endpoint credentials\ncaused by: the JSON document ends early",
       false, 0},
      {"expiration not a time", sh::Reply::Status(200, R"({"SecretAccessKey":"epsecret","Expiration":"soon"})"),
       "CredentialsEndpointError: failed to load credentials\ncaused by: SerializationError: failed to decode "
       "endpoint credentials\ncaused by: json: cannot read string into field Expiration of type RFC 3339 time",
       false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sh::ScriptedServer s;
    s.SetDefault(c.reply);
    kez::Config cfg = LoopbackConfig();
    cfg.WithMaxRetries(0);
    auto p = ep::NewProviderClient(cfg, kez::defaults::Handlers(), s.URL());
    auto [v, err] = p->Retrieve();
    ASSERT_NE(err, nullptr);
    if (c.prefix) {
      EXPECT_EQ(err->What().rfind(c.text, 0), 0u) << err->What();
    } else {
      EXPECT_EQ(err->What(), c.text);
    }
    EXPECT_EQ(err->What().find("epsecret"), std::string::npos);
    EXPECT_EQ(kez::kezerr::As<kez::kezerr::RequestFailure>(err), nullptr);
    auto* cause = kez::kezerr::As<kez::kezerr::RequestFailure>(kez::kezerr::As<kez::kezerr::Error>(err)->OrigErr());
    EXPECT_EQ(cause ? cause->StatusCode() : 0, c.causeStatus);
    EXPECT_EQ(v.ProviderName, "CredentialsEndpointProvider");
    EXPECT_FALSE(v.HasKeys());
    EXPECT_TRUE(p->IsExpired());
  }
}

TEST_F(EndpointProvider, AnEmptyEndpointFailsWithoutTraffic) {
  auto p = ep::NewProviderClient(LoopbackConfig(), kez::defaults::Handlers(), "");
  auto [v, err] = p->Retrieve();
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->What(), "CredentialsEndpointError: failed to load credentials\ncaused by: MissingEndpoint: "
                         "'Endpoint' configuration is required for this service");
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(EndpointProvider, DebugDumpsNeverShowTheCredentials) {
  server.SetDefault(sh::Reply::Status(200, R"({"AccessKeyId":"A","SecretAccessKey":"epsecret","Token":"eptoken"})"));
  auto p = Provider([](ep::Provider& p) { p.AuthorizationToken = "auth-value"; },
                    [](kez::Config& c) { c.WithLogLevel(kez::LogDebugWithHTTPBody); });
  ASSERT_EQ(p->Retrieve().second, nullptr);
  EXPECT_GT(log.Count("Authorization: ****"), 0);
  EXPECT_GT(log.Count("---[ RESPONSE ]"), 0);
  for (const char* secret : {"epsecret", "eptoken", "auth-value"}) EXPECT_EQ(log.Count(secret), 0) << secret;
}

}  // namespace
}  // namespace sdkcreds
