// The choice of the remote provider from the environment: a full container
// URL checked to point at a loopback host (the host lookup driven by the
// test), a relative one appended to the container service's address, and
// the instance role otherwise, each fetched from a loopback stand-in where
// the address allows it.
#include <gtest/gtest.h>

#include "kez-sdk/kez/credentials/chain_provider.h"
#include "kez-sdk/kez/credentials/credentials.h"
#include "kez-sdk/kez/credentials/endpointcreds/provider.h"
#include "kez-sdk/kez/credentials/kuvorolecreds/provider.h"
#include "kez-sdk/kez/defaults/remote_provider.h"
#include "kez-sdk/kez/session/session.h"
#include "tests/sdkcreds/creds_fixture.h"
#include "tests/support/metadataservice/metadata_service.h"
#include "tests/support/scriptedhttp/scripted_server.h"

namespace sdkcreds {
namespace {

namespace ep = kez::credentials::endpointcreds;
namespace sh = tests::support::scriptedhttp;
using kez::defaults::RemoteCredProvider;
using tests::support::metadataservice::MetadataService;

class RemoteProvider : public CredsTest {
 protected:
  std::shared_ptr<kez::credentials::Provider> Remote() {
    return RemoteCredProvider(LoopbackConfig(), kez::defaults::Handlers());
  }
};

TEST_F(RemoteProvider, AFullLoopbackURLIsFetchedWithTheAuthorizationFromTheEnvironment) {
  sh::ScriptedServer server;
  server.SetDefault(sh::Reply::Status(200, R"({"AccessKeyId":"CAKID","SecretAccessKey":"csecret","Token":"ctok",)"
                                           R"("Expiration":"2199-01-01T00:00:00Z"})"));
  setenv("KEZ_CONTAINER_CREDENTIALS_FULL_URI", (server.URL() + "/creds").c_str(), 1);
  setenv("KEZ_CONTAINER_CREDENTIALS_RELATIVE_URI", "/ignored", 1);
  setenv("KEZ_CONTAINER_AUTHORIZATION_TOKEN", "container-auth", 1);
  auto p = Remote();
  auto* endpoint = dynamic_cast<ep::Provider*>(p.get());
  ASSERT_NE(endpoint, nullptr) << "the full URL wins over the relative one";
  EXPECT_EQ(endpoint->ExpiryWindow, std::chrono::minutes(5));
  auto [v, err] = kez::credentials::NewCredentials(p)->Get();
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(v.AccessKeyID, "CAKID");
  EXPECT_EQ(v.SessionToken, "ctok");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].Target, "/creds");
  EXPECT_EQ(server.Requests()[0].Header("Authorization"), "container-auth");
  EXPECT_EQ(endpoint->ExpiresAt(), kez::protocol::ParseRFC3339("2198-12-31T23:55:00Z").value());
}

TEST_F(RemoteProvider, FullURLsMustNameALoopbackHost) {
  kez::defaults::ScopedLookupHost lookup([](const std::string& host) -> std::pair<std::vector<std::string>, kez::kezerr::Err> {
    if (host == "both-local.test") return {{"127.0.0.1", "::1"}, nullptr};
    if (host == "mapped.test") return {{"::ffff:127.0.0.2"}, nullptr};
    if (host == "partly-remote.test") return {{"127.0.0.1", "10.1.2.3"}, nullptr};
    if (host == "no-address.test") return {{}, nullptr};
    return {{}, kez::kezerr::Plain("lookup " + host + ": no such host")};
  });
  struct Case {
    std::string url;
    std::string message;  // "" when accepted
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/creds", ""},
      {"http://127.9.9.9/creds", ""},
      {"http://[::1]:8080/creds", ""},
      {"http://both-local.test/creds", ""},
      {"http://mapped.test/creds", ""},
      {"http://partly-remote.test/creds",
       "invalid endpoint host, \"partly-remote.test\", only loopback hosts are allowed."},
      {"http://no-address.test/creds", "invalid endpoint host, \"no-address.test\", only loopback hosts are allowed."},
      {"http://10.0.0.1/creds", "invalid endpoint host, \"10.0.0.1\", only loopback hosts are allowed."},
      {"http://[fe80::1]/creds", "invalid endpoint host, \"fe80::1\", only loopback hosts are allowed."},
      {"http://unknown.test/creds",
       "failed to resolve host \"unknown.test\", lookup unknown.test: no such host"},
      {"http:///creds", "unable to parse host from local HTTP cred provider URL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    setenv("KEZ_CONTAINER_CREDENTIALS_FULL_URI", c.url.c_str(), 1);
    CapturedLog lines;
    kez::Config cfg = LoopbackConfig();
    cfg.WithLogger(lines.Logger());
    auto p = RemoteCredProvider(cfg, kez::defaults::Handlers());
    if (c.message.empty()) {
      ASSERT_NE(dynamic_cast<ep::Provider*>(p.get()), nullptr);
      EXPECT_TRUE(lines.Lines().empty());
      continue;
    }
    auto [v, err] = p->Retrieve();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->What(), "CredentialsEndpointError: " + c.message);
    EXPECT_EQ(v.ProviderName, "CredentialsEndpointProvider");
    EXPECT_FALSE(p->IsExpired());
    EXPECT_EQ(lines.Lines(), std::vector<std::string>{"Ignoring, HTTP credential provider " + c.message + " <nil>"});
  }
}

TEST_F(RemoteProvider, AnUnparsableFullURLCarriesTheParseError) {
  setenv("KEZ_CONTAINER_CREDENTIALS_FULL_URI", "http://[::1/creds", 1);
  auto [v, err] = Remote()->Retrieve();
  ASSERT_NE(err, nullptr);
  auto* coded = kez::kezerr::As<kez::kezerr::Error>(err);
  ASSERT_NE(coded, nullptr);
  EXPECT_EQ(coded->Code(), "CredentialsEndpointError");
  ASSERT_NE(coded->OrigErr(), nullptr);
  EXPECT_EQ(coded->Message(), "invalid URL, " + coded->OrigErr()->What());
  EXPECT_EQ(log.Count("Ignoring, HTTP credential provider invalid URL, "), 1);
}

TEST_F(RemoteProvider, ARelativeURIIsAppendedToTheContainerServiceOnlyAfterASlash) {
  setenv("KEZ_CONTAINER_CREDENTIALS_RELATIVE_URI", "/v2/credentials/abc", 1);
  auto p = Remote();
  auto* endpoint = dynamic_cast<ep::Provider*>(p.get());
  ASSERT_NE(endpoint, nullptr);
  EXPECT_EQ(endpoint->Client->ClientInfo.Endpoint, "http://169.254.170.2/v2/credentials/abc");

  // Without the slash the value would extend the host name and the token
  // would go to whatever that name is.
  for (const char* rel : {".evil.example/creds", "@evil.example/creds"}) {
    SCOPED_TRACE(rel);
    setenv("KEZ_CONTAINER_CREDENTIALS_RELATIVE_URI", rel, 1);
    auto rejected = Remote();
    EXPECT_EQ(dynamic_cast<ep::Provider*>(rejected.get()), nullptr);
    auto [v, err] = rejected->Retrieve();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->What(), std::string("CredentialsEndpointError: invalid relative credentials URI \"") + rel +
                               "\", it must begin with \"/\"");
  }
}

TEST_F(RemoteProvider, WithoutContainerVariablesTheInstanceRoleIsAsked) {
  // Built even when the configuration names no resolver.
  kez::Config bare;
  auto defaultRole = std::dynamic_pointer_cast<kez::credentials::kuvorolecreds::KuvoRoleProvider>(
      RemoteCredProvider(bare, kez::defaults::Handlers()));
  ASSERT_NE(defaultRole, nullptr);
  EXPECT_EQ(defaultRole->Client->Client->ClientInfo.Endpoint, "http://169.254.169.254");
  EXPECT_EQ(defaultRole->ExpiryWindow, std::chrono::minutes(5));

  // The session's instance-metadata endpoint reaches the role provider
  // through the wrapped resolver.
  MetadataService svc;
  svc.RequireToken(true);
  svc.SetRole("app-role", R"({"Code":"Success","AccessKeyID":"RAKID","SecretAccessKey":"rs","Token":"rt",)"
                          R"("Expiration":"2999-01-01T00:00:00Z"})");
  kez::Config cfg = LoopbackConfig();
  cfg.EndpointResolver = kez::session::WrapKuvoIMDSEndpoint(cfg.EndpointResolver, svc.URL(),
                                                            kez::endpoints::KuvoIMDSEndpointModeState::Unset);
  auto [v, err] = kez::credentials::NewCredentials(RemoteCredProvider(cfg, kez::defaults::Handlers()))->Get();
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(v.AccessKeyID, "RAKID");
  EXPECT_EQ(v.ProviderName, "KuvoRoleProvider");
  EXPECT_EQ(svc.TokenRequests(), 1);
}

}  // namespace
}  // namespace sdkcreds
