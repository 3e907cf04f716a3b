// A client made from a session sends signed requests to a loopback server:
// settings and credentials come from a temporary home folder's shared files
// and a controlled environment, and each Authorization header is checked by
// recomputing the signature with the test credentials.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/testing/scoped_env.h"
#include "base/testing/temp_dir.h"
#include "kez-sdk/kez/client/client.h"
#include "kez-sdk/kez/credentials/static_provider.h"
#include "kez-sdk/kez/request/request.h"
#include "kez-sdk/kez/session/session.h"
#include "kez-sdk/kez/signer/v4/request_handler.h"
#include "kez-sdk/kez/transport/curl_client.h"
#include "tests/sdksession/signature_check.h"
#include "tests/support/metadataservice/metadata_service.h"
#include "tests/support/scriptedhttp/scripted_server.h"

namespace sdksession {
namespace {

namespace sh = tests::support::scriptedhttp;
using kez::session::NewSessionWithOptions;
using kez::session::Options;

const char* const kControlledVars[] = {
    "HOME",
    "KEZ_ACCESS_KEY_ID",
    "KEZ_ACCESS_KEY",
    "KEZ_SECRET_ACCESS_KEY",
    "KEZ_SECRET_KEY",
    "KEZ_SESSION_TOKEN",
    "KEZ_REGION",
    "KEZ_DEFAULT_REGION",
    "KEZ_PROFILE",
    "KEZ_DEFAULT_PROFILE",
    "KEZ_SDK_LOAD_CONFIG",
    "KEZ_SHARED_CREDENTIALS_FILE",
    "KEZ_CONFIG_FILE",
    "KEZ_CA_BUNDLE",
    "KEZ_SDK_CLIENT_TLS_CERT",
    "KEZ_SDK_CLIENT_TLS_KEY",
    "KEZ_CSM_ENABLED",
    "KEZ_WEB_IDENTITY_TOKEN_FILE",
    "KEZ_ROLE_TRINQ",
    "KEZ_CONTAINER_CREDENTIALS_RELATIVE_URI",
    "KEZ_CONTAINER_CREDENTIALS_FULL_URI",
    "KEZ_CONTAINER_AUTHORIZATION_TOKEN",
    "KEZ_KUVO_METADATA_SERVICE_ENDPOINT",
    "KEZ_KUVO_METADATA_DISABLED",
};

class SessionEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", home.Path().c_str(), 1);
    server.SetDefault(sh::Reply::Status(200, "{}"));
  }
  void TearDown() override {
    server.Stop();
  }

  void WriteCredentials(const std::string& text) { home.Write(".kez/credentials", text); }
  void WriteConfig(const std::string& text) { home.Write(".kez/config", text); }

  // A service client the way a generated constructor builds one.
  std::shared_ptr<kez::client::Client> ClientFrom(kez::session::Session& s, const std::string& service) {
    kez::client::Config cc = s.ClientConfig(service);
    kez::client::metadata::ClientInfo info;
    info.ServiceName = service;
    info.ServiceID = service;
    info.Endpoint = cc.Endpoint;
    info.SigningRegion = cc.SigningRegion;
    info.SigningName = cc.SigningName;
    info.ResolvedRegion = cc.ResolvedRegion;
    auto c = kez::client::New(*cc.Config, info, cc.Handlers);
    c->Handlers.Sign.PushBackNamed(kez::signer::v4::SignRequestHandler());
    return c;
  }

  kez::kezerr::Err Send(const kez::client::Client& c, const std::string& method, const std::string& path,
                        const std::string& body = "") {
    auto op = std::make_shared<kez::request::Operation>();
    op->Name = "Op";
    op->HTTPMethod = method;
    op->HTTPPath = path;
    auto r = c.NewRequest(op, nullptr, nullptr);
    if (!body.empty()) r->SetStringBody(body);
    return r->Send();
  }

  // Options aimed at the loopback server; no retries so failures show at once.
  Options AtServer() {
    Options o;
    o.Config.WithEndpoint(server.URL()).WithHTTPClient(http).WithMaxRetries(0);
    return o;
  }

  void ExpectSignedWith(const sh::RecordedRequest& req, const std::string& id, const std::string& secret,
                        const std::string& region, const std::string& service) {
    AuthorizationParts auth;
    ASSERT_TRUE(ParseAuthorization(req.Header("Authorization"), auth)) << req.Header("Authorization");
    EXPECT_EQ(auth.AccessKeyID, id);
    EXPECT_EQ(auth.Region, region);
    EXPECT_EQ(auth.Service, service);
    EXPECT_EQ(auth.Date, req.Header("X-Vup-Date").substr(0, 8));
    EXPECT_NE(auth.SignedHeaders.find("host"), std::string::npos);
    EXPECT_NE(auth.SignedHeaders.find("x-vup-date"), std::string::npos);
    EXPECT_EQ(auth.Signature, ExpectedSignature(req, auth, secret));
  }

  base::testing::ScopedEnv env_{kControlledVars};  // cleared, restored afterwards
  base::testing::TempDir home;
  sh::ScriptedServer server;
  kez::transport::HTTPClientPtr http = std::make_shared<kez::transport::CurlClient>();
};

TEST_F(SessionEndToEnd, SharedFilesGiveRegionAndKeysAndTheRequestIsSigned) {
  WriteCredentials("[default]\nkez_access_key_id = FILEAKID\nkez_secret_access_key = filesecret\n");
  WriteConfig("[default]\nregion = ar-east-1\n");
  setenv("KEZ_SDK_LOAD_CONFIG", "1", 1);

  auto s = NewSessionWithOptions(AtServer());
  ASSERT_TRUE(s) << s.error().What();
  EXPECT_EQ(kez::StringValue((*s)->Config->Region), "ar-east-1");
  auto c = ClientFrom(**s, "amberbase");
  ASSERT_EQ(c->ClientInfo.Endpoint, server.URL());

  ASSERT_EQ(Send(*c, "GET", "/items?b=2&a=1&a=0"), nullptr);
  ASSERT_EQ(Send(*c, "POST", "/items", "{\"name\":\"x y\"}"), nullptr);
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].Target, "/items?a=0&a=1&b=2");
  ExpectSignedWith(reqs[0], "FILEAKID", "filesecret", "ar-east-1", "amberbase");
  EXPECT_EQ(reqs[1].Body, "{\"name\":\"x y\"}");
  ExpectSignedWith(reqs[1], "FILEAKID", "filesecret", "ar-east-1", "amberbase");
  EXPECT_FALSE(reqs[0].HasHeader("X-Vup-Security-Token"));
}

TEST_F(SessionEndToEnd, EnvironmentKeysWinOverTheSharedFileAndCarryTheToken) {
  WriteCredentials("[default]\nkez_access_key_id = FILEAKID\nkez_secret_access_key = filesecret\n");
  setenv("KEZ_ACCESS_KEY_ID", "ENVAKID", 1);
  setenv("KEZ_SECRET_ACCESS_KEY", "envsecret", 1);
  setenv("KEZ_SESSION_TOKEN", "envtoken", 1);
  setenv("KEZ_REGION", "bo-east-1", 1);

  auto s = NewSessionWithOptions(AtServer());
  ASSERT_TRUE(s) << s.error().What();
  auto c = ClientFrom(**s, "amberbase");
  ASSERT_EQ(Send(*c, "GET", "/"), nullptr);
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  ExpectSignedWith(reqs[0], "ENVAKID", "envsecret", "bo-east-1", "amberbase");
  EXPECT_EQ(reqs[0].Header("X-Vup-Security-Token"), "envtoken");
  AuthorizationParts auth;
  ASSERT_TRUE(ParseAuthorization(reqs[0].Header("Authorization"), auth));
  EXPECT_NE(auth.SignedHeaders.find("x-vup-security-token"), std::string::npos);
}

TEST_F(SessionEndToEnd, EachAttemptOfARetriedRequestIsSignedAgain) {
  setenv("KEZ_ACCESS_KEY_ID", "ENVAKID", 1);
  setenv("KEZ_SECRET_ACCESS_KEY", "envsecret", 1);
  Options o = AtServer();
  o.Config.WithRegion("ar-east-1").WithMaxRetries(2).WithSleepDelay([](std::chrono::nanoseconds) {});
  auto s = NewSessionWithOptions(o);
  ASSERT_TRUE(s) << s.error().What();
  auto c = ClientFrom(**s, "amberbase");
  server.Script({sh::Reply::Status(500), sh::Reply::Status(503)});
  ASSERT_EQ(Send(*c, "PUT", "/obj?v=1", "payload bytes"), nullptr);
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  for (const auto& r : reqs) {
    EXPECT_EQ(r.Body, "payload bytes");
    ExpectSignedWith(r, "ENVAKID", "envsecret", "ar-east-1", "amberbase");
  }
}

TEST_F(SessionEndToEnd, NamedProfileOfTheCredentialsFile) {
  WriteCredentials(
      "[default]\nkez_access_key_id = DEFAKID\nkez_secret_access_key = defsecret\n"
      "[ci]\nkez_access_key_id = CIAKID\nkez_secret_access_key = cisecret\n");
  setenv("KEZ_ACCESS_KEY_ID", "ENVAKID", 1);
  setenv("KEZ_SECRET_ACCESS_KEY", "envsecret", 1);
  Options o = AtServer();
  o.Profile = "ci";  // a named profile bypasses the environment's keys
  o.Config.WithRegion("ar-west-1");
  auto s = NewSessionWithOptions(o);
  ASSERT_TRUE(s) << s.error().What();
  auto c = ClientFrom(**s, "amberbase");
  ASSERT_EQ(Send(*c, "GET", "/"), nullptr);
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  ExpectSignedWith(reqs[0], "CIAKID", "cisecret", "ar-west-1", "amberbase");
}

TEST_F(SessionEndToEnd, AnonymousCredentialsSendUnsigned) {
  Options o = AtServer();
  o.Config.WithCredentials(kez::credentials::AnonymousCredentials()).WithRegion("ar-east-1");
  setenv("KEZ_ACCESS_KEY_ID", "ENVAKID", 1);
  setenv("KEZ_SECRET_ACCESS_KEY", "envsecret", 1);
  auto s = NewSessionWithOptions(o);
  ASSERT_TRUE(s) << s.error().What();
  auto c = ClientFrom(**s, "amberbase");
  ASSERT_EQ(Send(*c, "GET", "/open"), nullptr);
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_FALSE(reqs[0].HasHeader("Authorization"));
  EXPECT_FALSE(reqs[0].HasHeader("X-Vup-Date"));
}

TEST_F(SessionEndToEnd, CredentialFailuresStopTheRequestBeforeItIsSent) {
  struct Case {
    const char* name;
    std::string credentials;
    bool verbose;
    std::string code;
    std::string text;  // part of the error text
  };
  const std::vector<Case> cases = {
      {"no credentials anywhere", "", false, "NoCredentialProviders", "no valid providers in chain. Deprecated."},
      {"verbose chain lists each provider", "", true, "NoCredentialProviders",
       "failed to find credentials in the environment.\nSharedCredsLoad: failed to load profile, .\n"
       "KuvoRoleRequestError: no Kuvo instance role found\ncaused by: RequestCanceled: "},
      {"external process that prints nothing", "[default]\ncredential_process = /bin/true\n", false,
       "ProcessProviderParseError", "parse failed of credential_process output"},
  };
  // The chain ends at the instance role: keep it off the network.
  setenv("KEZ_KUVO_METADATA_DISABLED", "true", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteCredentials(c.credentials);
    Options o = AtServer();
    o.Config.WithRegion("ar-east-1").WithCredentialsChainVerboseErrors(c.verbose);
    auto s = NewSessionWithOptions(o);
    ASSERT_TRUE(s) << s.error().What();
    auto client = ClientFrom(**s, "amberbase");
    auto err = Send(*client, "GET", "/");
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(kez::kezerr::CodeOf(err), c.code);
    EXPECT_NE(err->What().find(c.text), std::string::npos) << err->What();
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(SessionEndToEnd, RemoteAndProcessCredentialsSignTheRequest) {
  const std::string expiration = "2999-01-01T00:00:00Z";
  sh::ScriptedServer container;
  container.SetDefault(sh::Reply::Status(200, R"({"AccessKeyId":"CONTAKID","SecretAccessKey":"contsecret",)"
                                              R"("Token":"conttoken","Expiration":")" + expiration + R"("})"));
  tests::support::metadataservice::MetadataService metadata;
  metadata.RequireToken(true);
  metadata.SetRole("app", R"({"Code":"Success","AccessKeyID":"ROLEAKID","SecretAccessKey":"rolesecret",)"
                          R"("Token":"roletoken","Expiration":")" + expiration + R"("})");
  home.Write("creds.json", R"({"Version":1,"AccessKeyId":"PROCAKID","SecretAccessKey":"procsecret",)"
                           R"("SessionToken":"proctoken"})");
  const std::string script = home.Write("print-creds", "#!/bin/sh\ncat '" + home / "creds.json" + "'\n");
  ::chmod(script.c_str(), 0755);

  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string credentials;  // the shared credentials file
    std::string id, secret, token;
  };
  const std::vector<Case> cases = {
      {"container endpoint named by the environment",
       {{"KEZ_CONTAINER_CREDENTIALS_FULL_URI", container.URL() + "/creds"},
        {"KEZ_CONTAINER_AUTHORIZATION_TOKEN", "container-auth"}},
       "", "CONTAKID", "contsecret", "conttoken"},
      {"instance role at the configured metadata endpoint",
       {{"KEZ_KUVO_METADATA_SERVICE_ENDPOINT", metadata.URL()}}, "", "ROLEAKID", "rolesecret", "roletoken"},
      {"credential_process of the profile", {}, "[default]\ncredential_process = " + script + "\n", "PROCAKID",
       "procsecret", "proctoken"},
      {"credential_source KuvoInstanceMetadata",
       {{"KEZ_KUVO_METADATA_SERVICE_ENDPOINT", metadata.URL()}},
       "[default]\ncredential_source = KuvoInstanceMetadata\n", "ROLEAKID", "rolesecret", "roletoken"},
      {"credential_source PellamContainer",
       {{"KEZ_CONTAINER_CREDENTIALS_RELATIVE_URI", "/v2/creds"},
        {"KEZ_CONTAINER_CREDENTIALS_FULL_URI", container.URL() + "/creds"},
        {"KEZ_CONTAINER_AUTHORIZATION_TOKEN", "container-auth"}},
       "[default]\ncredential_source = PellamContainer\n", "CONTAKID", "contsecret", "conttoken"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [k, v] : c.env) setenv(k.c_str(), v.c_str(), 1);
    WriteCredentials(c.credentials);
    Options o = AtServer();
    o.Config.WithRegion("ar-east-1");
    auto s = NewSessionWithOptions(o);
    ASSERT_TRUE(s) << s.error().What();
    auto client = ClientFrom(**s, "amberbase");
    const size_t before = server.Requests().size();
    auto err = Send(*client, "POST", "/items", "{}");
    for (const auto& [k, v] : c.env) unsetenv(k.c_str());
    ASSERT_EQ(err, nullptr) << err->What();
    auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), before + 1);
    ExpectSignedWith(reqs.back(), c.id, c.secret, "ar-east-1", "amberbase");
    EXPECT_EQ(reqs.back().Header("X-Vup-Security-Token"), c.token);
  }
  ASSERT_FALSE(container.Requests().empty());
  for (const auto& r : container.Requests()) EXPECT_EQ(r.Header("Authorization"), "container-auth");
  for (const auto& r : metadata.Requests()) {
    if (r.Method == "GET") {
      EXPECT_FALSE(r.Token.empty());
    }
  }
}

TEST_F(SessionEndToEnd, ARelativeContainerURIWithoutSlashIsRefusedAtSigning) {
  setenv("KEZ_CONTAINER_CREDENTIALS_RELATIVE_URI", "evil.example/creds", 1);
  Options o = AtServer();
  o.Config.WithRegion("ar-east-1").WithCredentialsChainVerboseErrors(true);
  auto s = NewSessionWithOptions(o);
  ASSERT_TRUE(s) << s.error().What();
  auto err = Send(*ClientFrom(**s, "amberbase"), "GET", "/");
  ASSERT_NE(err, nullptr);
  EXPECT_NE(err->What().find("CredentialsEndpointError: invalid relative credentials URI \"evil.example/creds\", it "
                             "must begin with \"/\""),
            std::string::npos)
      << err->What();
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(SessionEndToEnd, CredentialsAreSharedByTheSessionAndItsClients) {
  setenv("KEZ_ACCESS_KEY_ID", "ENVAKID", 1);
  setenv("KEZ_SECRET_ACCESS_KEY", "envsecret", 1);
  auto s = NewSessionWithOptions(AtServer());
  ASSERT_TRUE(s) << s.error().What();
  auto a = (*s)->ClientConfig("amberbase");
  auto b = (*s)->ClientConfig("amberhub");
  EXPECT_EQ(a.Config->Credentials, (*s)->Config->Credentials);
  EXPECT_EQ(b.Config->Credentials, (*s)->Config->Credentials);
  auto [v, err] = (*s)->Config->Credentials->Get();
  ASSERT_EQ(err, nullptr);
  EXPECT_EQ(v.ProviderName, "EnvConfigCredentials");
}

TEST_F(SessionEndToEnd, TheEndpointTableGivesTheClientsEndpoint) {
  struct Case {
    std::string region;
    std::string url;
    std::string signingRegion;
    std::string resolvedRegion;
  };
  const std::vector<Case> cases = {
      {"ar-east-1", "https://amberbase.ar-east-1.kezcloud.invalid", "ar-east-1", ""},
      {"fips-ar-east-1", "https://amberbase-fips.ar-east-1.kezcloud.invalid", "ar-east-1", "ar-east-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.region);
    kez::Config cfg;
    cfg.WithRegion(c.region).WithCredentials(kez::credentials::AnonymousCredentials());
    auto s = kez::session::NewSession({cfg});
    ASSERT_TRUE(s) << s.error().What();
    auto cc = (*s)->ClientConfig("amberbase");
    EXPECT_EQ(cc.Endpoint, c.url);
    EXPECT_EQ(cc.SigningRegion, c.signingRegion);
    EXPECT_EQ(cc.ResolvedRegion, c.resolvedRegion);
    EXPECT_EQ(cc.PartitionID, "kez");
    // FIPS chosen from the region belongs to that client only.
    EXPECT_EQ((*s)->Config->UseFIPSEndpoint, kez::endpoints::FIPSEndpointState::Unset);
  }
}

TEST_F(SessionEndToEnd, AnUnresolvableEndpointFailsEachRequestAtValidation) {
  kez::Config cfg;
  cfg.WithRegion("not a region!").WithCredentials(kez::credentials::AnonymousCredentials()).WithMaxRetries(0);
  auto s = kez::session::NewSession({cfg});
  ASSERT_TRUE(s) << s.error().What();
  auto c = ClientFrom(**s, "amberbase");
  EXPECT_EQ(c->ClientInfo.Endpoint, "");
  auto err = Send(*c, "GET", "/");
  ASSERT_NE(err, nullptr);
  EXPECT_NE(err->What().find("region"), std::string::npos) << err->What();
}

}  // namespace
}  // namespace sdksession
