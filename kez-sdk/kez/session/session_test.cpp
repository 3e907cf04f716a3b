#include "kez-sdk/kez/session/session.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "base/testing/scoped_env.h"
#include "base/testing/temp_dir.h"
#include "kez-sdk/kez/corehandlers/handlers.h"
#include "kez-sdk/kez/credentials/chain_provider.h"
#include "kez-sdk/kez/credentials/endpointcreds/provider.h"
#include "kez-sdk/kez/credentials/kuvorolecreds/provider.h"
#include "kez-sdk/kez/credentials/lumocreds/provider.h"
#include "kez-sdk/kez/credentials/processcreds/provider.h"
#include "kez-sdk/kez/credentials/static_provider.h"
#include "kez-sdk/kez/credentials/stavikcreds/assume_role_provider.h"
#include "kez-sdk/kez/credentials/stavikcreds/web_identity_provider.h"
#include "kez-sdk/kez/session/credential_providers.h"

namespace kez::session {
namespace {

const char* const kVars[] = {"HOME", "KEZ_ACCESS_KEY_ID", "KEZ_ACCESS_KEY", "KEZ_SECRET_ACCESS_KEY", "KEZ_SECRET_KEY",
                             "KEZ_SESSION_TOKEN", "KEZ_REGION", "KEZ_DEFAULT_REGION", "KEZ_PROFILE",
                             "KEZ_DEFAULT_PROFILE", "KEZ_SDK_LOAD_CONFIG", "KEZ_SHARED_CREDENTIALS_FILE",
                             "KEZ_CONFIG_FILE", "KEZ_CA_BUNDLE", "KEZ_SDK_CLIENT_TLS_CERT", "KEZ_SDK_CLIENT_TLS_KEY",
                             "KEZ_CSM_ENABLED", "KEZ_ENABLE_ENDPOINT_DISCOVERY", "KEZ_USE_FIPS_ENDPOINT",
                             "KEZ_CONTAINER_CREDENTIALS_FULL_URI", "KEZ_CONTAINER_CREDENTIALS_RELATIVE_URI",
                             "KEZ_KUVO_METADATA_DISABLED"};

// A controlled process environment with a fresh home folder.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", home.Path().c_str(), 1);
  }

  static int Count(const request::HandlerList& l, const std::string& name) {
    int n = 0;
    for (const auto& h : l.Items()) n += h.Name == name;
    return n;
  }

  base::testing::ScopedEnv env_{kVars};  // cleared, restored afterwards
  base::testing::TempDir home;
};

// A throw-away self-signed certificate in PEM form.
std::string SelfSignedCertificatePem() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* x = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), 0);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600);
  X509_set_pubkey(x, key);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("test"), -1, -1, 0);
  X509_set_issuer_name(x, name);
  X509_sign(x, key, EVP_sha256());
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, x);
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<size_t>(len));
  BIO_free(bio);
  X509_free(x);
  EVP_PKEY_free(key);
  return out;
}

constexpr const char* kValidate = "core.ValidateParametersHandler";

TEST_F(SessionTest, NoSourcesGiveTheDefaultChainAndNoRegion) {
  // The chain ends at the instance role; keep its metadata client off the
  // network.
  setenv("KEZ_KUVO_METADATA_DISABLED", "true", 1);
  auto s = NewSession();
  ASSERT_TRUE(s) << s.error().What();
  EXPECT_EQ(StringValue((*s)->Config->Region), "");
  ASSERT_NE((*s)->Config->Credentials, nullptr);
  EXPECT_NE((*s)->Config->Credentials, credentials::AnonymousCredentials());
  auto [v, err] = (*s)->Config->Credentials->Get();
  EXPECT_EQ(kezerr::CodeOf(err), "NoCredentialProviders");
  EXPECT_EQ(Count((*s)->Handlers.Validate, kValidate), 1);
  EXPECT_NE((*s)->Config->EndpointResolver, nullptr);
}

TEST_F(SessionTest, CopyWithoutParamValidationLosesItOnlyInTheCopy) {
  auto s = NewSession();
  ASSERT_TRUE(s) << s.error().What();
  Config off;
  off.WithDisableParamValidation(true);
  auto copy = (*s)->Copy({off});
  EXPECT_EQ(Count(copy->Handlers.Validate, kValidate), 0);
  EXPECT_EQ(Count((*s)->Handlers.Validate, kValidate), 1);
  auto again = (*s)->Copy();
  EXPECT_EQ(Count(again->Handlers.Validate, kValidate), 1);
  // A copy keeps the shared credentials object.
  EXPECT_EQ(again->Config->Credentials, (*s)->Config->Credentials);
}

TEST_F(SessionTest, CallerHandlersReplaceTheDefaults) {
  Options o;
  o.Handlers.Send.PushBackNamed({"test.Send", [](request::Request&) {}});
  auto s = NewSessionWithOptions(o);
  ASSERT_TRUE(s) << s.error().What();
  EXPECT_EQ(Count((*s)->Handlers.Send, "test.Send"), 1);
  EXPECT_EQ(Count((*s)->Handlers.Send, "core.SendHandler"), 0);
  EXPECT_EQ(Count((*s)->Handlers.Validate, kValidate), 1);
}

TEST_F(SessionTest, ExplicitEndpointsGetAScheme) {
  struct Case {
    std::string endpoint;
    bool disableSSL;
    std::string want;
  };
  const Case cases[] = {
      {"host:8080", false, "https://host:8080"},
      {"host:8080", true, "http://host:8080"},
      {"ftp://host", false, "ftp://host"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endpoint);
    Config cfg;
    cfg.WithEndpoint(c.endpoint).WithDisableSSL(c.disableSSL).WithRegion("ar-east-1");
    auto s = NewSession({cfg});
    ASSERT_TRUE(s) << s.error().What();
    auto cc = (*s)->ClientConfig("amberbase");
    EXPECT_EQ(cc.Endpoint, c.want);
    EXPECT_EQ(cc.SigningRegion, "ar-east-1");
    EXPECT_EQ(cc.SigningName, "");
    EXPECT_EQ(cc.PartitionID, "");
    auto nr = (*s)->ClientConfigNoResolveEndpoint();
    EXPECT_EQ(nr.Endpoint, c.want);
  }
}

TEST_F(SessionTest, InstanceMetadataEndpointIsVerbatimAndOnlyForItsService) {
  Options o;
  o.Config.WithRegion("ar-east-1");
  o.KuvoIMDSEndpoint = "127.0.0.1:9";
  auto s = NewSessionWithOptions(o);
  ASSERT_TRUE(s) << s.error().What();
  auto md = (*s)->ClientConfig("kuvometadata");
  EXPECT_EQ(md.Endpoint, "127.0.0.1:9");
  EXPECT_EQ(md.SigningName, "kuvometadata");
  EXPECT_EQ(md.SigningRegion, "ar-east-1");
  EXPECT_EQ((*s)->ClientConfig("amberbase").Endpoint, "https://amberbase.ar-east-1.kezcloud.invalid");
}

TEST_F(SessionTest, SharedFilesAndProfiles) {
  const std::string creds = home.Write("creds", "[p]\nkez_access_key_id = PAKID\nkez_secret_access_key = ps\n");
  const std::string config = home.Write("config", "[profile p]\nregion = cn-east-1\n");
  Options o;
  o.Profile = "p";
  o.SharedConfigState = SharedConfigEnabled;
  o.SharedConfigFiles = std::vector<std::string>{config, creds};
  auto s = NewSessionWithOptions(o);
  ASSERT_TRUE(s) << s.error().What();
  EXPECT_EQ(StringValue((*s)->Config->Region), "cn-east-1");
  auto [v, err] = (*s)->Config->Credentials->Get();
  ASSERT_EQ(err, nullptr);
  EXPECT_EQ(v.AccessKeyID, "PAKID");

  // An empty list reads no file at all, not the default ones.
  home.Write(".kez/config", "[profile p]\nregion = ar-east-1\n");
  o.SharedConfigFiles = std::vector<std::string>{};
  auto none = NewSessionWithOptions(o);
  ASSERT_TRUE(none) << none.error().What();
  EXPECT_EQ(StringValue((*none)->Config->Region), "");
  o.SharedConfigFiles.reset();
  auto defaults = NewSessionWithOptions(o);
  ASSERT_TRUE(defaults) << defaults.error().What();
  EXPECT_EQ(StringValue((*defaults)->Config->Region), "ar-east-1");
}

TEST_F(SessionTest, CallerCredentialsMakeABrokenCredentialsFileHarmless) {
  home.Write(".kez/credentials", "[default\nbroken");
  EXPECT_FALSE(NewSession());
  Config cfg;
  cfg.WithCredentials(credentials::NewStaticCredentials("A", "S", ""));
  auto s = NewSession({cfg});
  ASSERT_TRUE(s) << s.error().What();
  EXPECT_EQ((*s)->Config->Credentials, cfg.Credentials);
}

TEST_F(SessionTest, ConstructionErrors) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::function<void(Options&)> tweak;
    std::string text;
  };
  const Case cases[] = {
      {"malformed environment", {{"KEZ_USE_FIPS_ENDPOINT", "yes"}}, nullptr,
       "failed to load environment config, "},
      {"malformed environment with shared config on", {{"KEZ_USE_FIPS_ENDPOINT", "yes"}},
       [](Options& o) { o.SharedConfigState = SharedConfigEnabled; }, "failed to load shared config, "},
      {"certificate without key", {}, [](Options& o) { o.ClientTLSCert = std::make_shared<std::istringstream>("x"); },
       "LoadClientTLSCertError: client TLS cert(true) and key(false) must both be provided"},
      {"bundle without certificate", {}, [](Options& o) { o.CustomCABundle = std::make_shared<std::istringstream>("no pem"); },
       "LoadCustomCABundleError: failed to load custom CA bundle PEM file"},
      {"bundle file missing", {{"KEZ_CA_BUNDLE", "/nonexistent/ca.pem"}}, nullptr,
       "LoadCustomCABundleError: failed to open custom CA bundle PEM file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [k, v] : c.env) setenv(k.c_str(), v.c_str(), 1);
    Options o;
    if (c.tweak) c.tweak(o);
    auto s = NewSessionWithOptions(o);
    for (const auto& [k, v] : c.env) unsetenv(k.c_str());
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().What().rfind(c.text, 0), 0u) << s.error().What();
  }
}

TEST_F(SessionTest, BundleNeedsTheLibcurlTransport) {
  struct OtherClient : transport::HTTPClient {
    std::pair<transport::ResponsePtr, kezerr::Err> Do(transport::HTTPRequest&, bool) override { return {}; }
  };
  const std::string pem = SelfSignedCertificatePem();
  Options o;
  o.Config.WithHTTPClient(std::make_shared<OtherClient>());
  o.CustomCABundle = std::make_shared<std::istringstream>(pem);
  auto s = NewSessionWithOptions(o);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().What(),
            "LoadCustomCABundleError: unable to load custom CA bundle, HTTPClient's transport unsupported type");
}

TEST(CredentialProviders, RolePlansBecomeTheirProvidersWithoutFetching) {
  Config cfg;
  cfg.WithRegion("r1").WithEndpoint("http://127.0.0.1:9");
  std::pair<std::string, kezerr::Err> code{"123456", nullptr};
  ProviderHooks hooks;
  hooks.AssumeRoleTokenProvider = [&] { return code; };
  int webOptions = 0;
  hooks.WebIdentityRoleProviderOptions = [&](credentials::stavikcreds::WebIdentityRoleProvider& p) {
    ++webOptions;
    p.ExpiryWindow = std::chrono::seconds(7);
  };

  CredentialPlan web;
  web.Kind = CredentialProviderKind::WebIdentity;
  web.RoleTrinq = "trinq:kez:grel::123456789012:role/web";
  web.TokenFile = "/nonexistent/token";
  web.ApplyWebIdentityOptions = true;
  auto wc = NewCredentialsFromPlan(web, cfg, request::Handlers{}, hooks);
  auto* wp = dynamic_cast<credentials::stavikcreds::WebIdentityRoleProvider*>(&wc->GetProvider());
  ASSERT_NE(wp, nullptr);
  EXPECT_EQ(webOptions, 1);
  EXPECT_EQ(wp->ExpiryWindow, std::chrono::seconds(7));
  EXPECT_TRUE(wc->IsExpired());

  CredentialPlan lumo;
  lumo.Kind = CredentialProviderKind::Lumo;
  lumo.LumoAccountID = "012345678901";
  lumo.LumoRoleName = "Dev";
  lumo.LumoStartURL = "https://start.example/";
  lumo.LumoRegion = "r2";
  auto lc = NewCredentialsFromPlan(lumo, cfg, request::Handlers{}, hooks);
  auto* lp = dynamic_cast<credentials::lumocreds::Provider*>(&lc->GetProvider());
  ASSERT_NE(lp, nullptr);
  EXPECT_EQ(lp->AccountID, "012345678901");
  EXPECT_EQ(lp->RoleName, "Dev");
  EXPECT_EQ(lp->StartURL, "https://start.example/");
  auto portal = std::dynamic_pointer_cast<const lumo::Lumo>(lp->Client);
  ASSERT_NE(portal, nullptr);
  EXPECT_EQ(portal->Base().ClientInfo.SigningRegion, "r2") << "the portal is asked in the profile's region";

  CredentialPlan role;
  role.Kind = CredentialProviderKind::AssumeRole;
  role.RoleTrinq = "trinq:kez:grel::123456789012:role/admin";
  role.RoleSessionName = "s1";
  role.Duration = std::chrono::minutes(20);
  role.ExternalID = "ext";
  role.MFASerial = "serial-01";
  CredentialPlan base;
  base.StaticValue = {"A", "S", "", "SharedConfigCredentials: /p"};
  role.Base = std::make_shared<const CredentialPlan>(base);
  auto rc = NewCredentialsFromPlan(role, cfg, request::Handlers{}, hooks);
  auto* rp = dynamic_cast<credentials::stavikcreds::AssumeRoleProvider*>(&rc->GetProvider());
  ASSERT_NE(rp, nullptr);
  EXPECT_EQ(rp->RoleTrinq, role.RoleTrinq);
  EXPECT_EQ(rp->RoleSessionName, "s1");
  EXPECT_EQ(rp->Duration, std::chrono::minutes(20));
  EXPECT_EQ(rp->ExternalID, "ext");
  EXPECT_EQ(rp->SerialNumber, "serial-01");
  ASSERT_TRUE(rp->TokenProvider);
  EXPECT_EQ(rp->TokenProvider().first, "123456");
  EXPECT_FALSE(rp->TokenCode);
}

TEST_F(SessionTest, PlansBecomeTheirProvidersWithoutFetching) {
  CredentialPlan process;
  process.Kind = CredentialProviderKind::Process;
  process.Command = "print-creds --profile x";
  auto pc = NewCredentialsFromPlan(process, Config{}, request::Handlers{});
  auto* pp = dynamic_cast<credentials::processcreds::ProcessProvider*>(&pc->GetProvider());
  ASSERT_NE(pp, nullptr);
  EXPECT_EQ(pp->Command, std::vector<std::string>{"print-creds --profile x"});
  EXPECT_TRUE(pc->IsExpired());

  CredentialPlan remote;
  remote.Kind = CredentialProviderKind::Remote;
  auto rc = NewCredentialsFromPlan(remote, Config{}, request::Handlers{});
  auto* role = dynamic_cast<credentials::kuvorolecreds::KuvoRoleProvider*>(&rc->GetProvider());
  ASSERT_NE(role, nullptr);
  EXPECT_EQ(role->Client->Client->ClientInfo.Endpoint, "http://169.254.169.254");
  EXPECT_EQ(role->ExpiryWindow, std::chrono::minutes(5));

  CredentialPlan chain;
  chain.Kind = CredentialProviderKind::DefaultChain;
  chain.ChainFailures = {{"EnvAccessKeyNotFound", "failed to find credentials in the environment."}};
  setenv("KEZ_CONTAINER_CREDENTIALS_FULL_URI", "http://127.0.0.1:9/creds", 1);
  auto cc = NewCredentialsFromPlan(chain, Config{}, request::Handlers{});
  auto* cp = dynamic_cast<credentials::ChainProvider*>(&cc->GetProvider());
  ASSERT_NE(cp, nullptr);
  ASSERT_EQ(cp->Providers.size(), 2u);
  auto* ep = dynamic_cast<credentials::endpointcreds::Provider*>(cp->Providers[1].get());
  ASSERT_NE(ep, nullptr);
  EXPECT_EQ(ep->Client->ClientInfo.Endpoint, "http://127.0.0.1:9/creds");
}

}  // namespace
}  // namespace kez::session
