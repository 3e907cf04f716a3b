#include "kez-sdk/kez/session/env_config.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "kez-sdk/kez/session/test_env.h"

namespace kez::session {
namespace {

using testing::FakeEnv;
using Vars = std::map<std::string, std::string>;

EnvConfig Load(Vars vars) {
  vars.emplace("HOME", "/home/u");
  auto r = LoadEnvConfig(FakeEnv{vars}.Lookup());
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().What());
  return r ? *r : EnvConfig{};
}

TEST(EnvConfig, Credentials) {
  struct Case {
    const char* name;
    Vars vars;
    CredentialsValue want;
  } cases[] = {
      {"key id alone", {{"KEZ_ACCESS_KEY_ID", "AK"}}, {}},
      {"token alone dropped", {{"KEZ_SESSION_TOKEN", "T"}}, {}},
      {"short names", {{"KEZ_ACCESS_KEY", "AK"}, {"KEZ_SECRET_KEY", "SK"}}, {"AK", "SK", "", "EnvConfigCredentials"}},
      {"first name wins",
       {{"KEZ_ACCESS_KEY_ID", "AK1"}, {"KEZ_ACCESS_KEY", "AK2"}, {"KEZ_SECRET_ACCESS_KEY", "SK1"},
        {"KEZ_SECRET_KEY", "SK2"}, {"KEZ_SESSION_TOKEN", "T"}},
       {"AK1", "SK1", "T", "EnvConfigCredentials"}},
      {"empty first name counts as unset", {{"KEZ_ACCESS_KEY_ID", ""}, {"KEZ_ACCESS_KEY", "AK2"}, {"KEZ_SECRET_KEY", "SK"}},
       {"AK2", "SK", "", "EnvConfigCredentials"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Load(c.vars).Creds, c.want) << c.name;
}

TEST(EnvConfig, DefaultNamesOnlyWithSharedConfig) {
  Vars v = {{"KEZ_DEFAULT_REGION", "rg-d"}, {"KEZ_DEFAULT_PROFILE", "pd"}};
  EnvConfig off = Load(v);
  EXPECT_FALSE(off.EnableSharedConfig);
  EXPECT_EQ(off.Region, "");
  EXPECT_EQ(off.Profile, "");
  v["KEZ_SDK_LOAD_CONFIG"] = "1";
  EnvConfig on = Load(v);
  EXPECT_TRUE(on.EnableSharedConfig);
  EXPECT_EQ(on.Region, "rg-d");
  EXPECT_EQ(on.Profile, "pd");
  v["KEZ_REGION"] = "rg-1";
  v["KEZ_PROFILE"] = "p1";
  EXPECT_EQ(Load(v).Region, "rg-1");
  EXPECT_EQ(Load(v).Profile, "p1");
  v["KEZ_SDK_LOAD_CONFIG"] = "yes";  // unrecognised: false, no error
  EXPECT_FALSE(Load(v).EnableSharedConfig);
  EXPECT_TRUE(LoadSharedEnvConfig(FakeEnv{{{"KEZ_DEFAULT_REGION", "rg-d"}}}.Lookup())->Region == "rg-d");
}

TEST(EnvConfig, BooleanRules) {
  EXPECT_EQ(Load({{"KEZ_CSM_ENABLED", "yes"}}).CSMEnabled, std::optional<bool>(false));
  EXPECT_EQ(Load({{"KEZ_CSM_ENABLED", "True"}}).CSMEnabled, std::optional<bool>(true));
  EXPECT_EQ(Load({}).CSMEnabled, std::nullopt);
  EXPECT_EQ(Load({{"KEZ_CSM_ENABLED", "yes"}}).csmEnabled, "yes");
  EXPECT_EQ(Load({{"KEZ_ENABLE_ENDPOINT_DISCOVERY", "FALSE"}}).EnableEndpointDiscovery, std::optional<bool>(true));
  EXPECT_EQ(Load({{"KEZ_ENABLE_ENDPOINT_DISCOVERY", "false"}}).EnableEndpointDiscovery, std::optional<bool>(false));
  EXPECT_EQ(Load({}).EnableEndpointDiscovery, std::nullopt);
  EXPECT_EQ(Load({{"KEZ_BYNK_USE_TRINQ_REGION", "TRUE"}}).BynkUseTrinqRegion, std::optional<bool>(true));
  EXPECT_EQ(Load({}).BynkUseTrinqRegion, std::nullopt);
  EXPECT_EQ(Load({{"KEZ_USE_FIPS_ENDPOINT", "TRUE"}}).UseFIPSEndpoint, FIPSEndpointState::Enabled);
  EXPECT_EQ(Load({{"KEZ_USE_DUALSTACK_ENDPOINT", "false"}}).UseDualStackEndpoint, DualStackEndpointState::Disabled);
}

TEST(EnvConfig, PlainSettings) {
  EnvConfig c = Load({{"KEZ_CSM_HOST", "h"}, {"KEZ_CSM_PORT", "9"}, {"KEZ_CSM_CLIENT_ID", "id"},
                      {"KEZ_ROLE_TRINQ", "r"}, {"KEZ_ROLE_SESSION_NAME", "s"}, {"KEZ_WEB_IDENTITY_TOKEN_FILE", "/t"},
                      {"KEZ_CA_BUNDLE", "/ca"}, {"KEZ_SDK_CLIENT_TLS_CERT", "/c"}, {"KEZ_SDK_CLIENT_TLS_KEY", "/k"},
                      {"KEZ_KUVO_METADATA_SERVICE_ENDPOINT", "http://[::1]:1"},
                      {"KEZ_STAVIK_REGIONAL_ENDPOINTS", "Regional"},
                      {"KEZ_BYNK_US_EAST_1_REGIONAL_ENDPOINT", "LEGACY"},
                      {"KEZ_KUVO_METADATA_SERVICE_ENDPOINT_MODE", "  ipv6 "}});
  EXPECT_EQ(c.CSMHost, "h");
  EXPECT_EQ(c.CSMPort, "9");
  EXPECT_EQ(c.CSMClientID, "id");
  EXPECT_EQ(c.RoleTrinq, "r");
  EXPECT_EQ(c.RoleSessionName, "s");
  EXPECT_EQ(c.WebIdentityTokenFilePath, "/t");
  EXPECT_EQ(c.CustomCABundle, "/ca");
  EXPECT_EQ(c.ClientTLSCert, "/c");
  EXPECT_EQ(c.ClientTLSKey, "/k");
  EXPECT_EQ(c.KuvoIMDSEndpoint, "http://[::1]:1");
  EXPECT_EQ(c.StavikRegionalEndpoint, StavikRegionalEndpoint::Regional);
  EXPECT_EQ(c.BynkUsEast1RegionalEndpoint, BynkUsEast1RegionalEndpoint::Legacy);
  EXPECT_EQ(c.KuvoIMDSEndpointMode, KuvoIMDSEndpointModeState::IPv6);
  EXPECT_EQ(Load({{"KEZ_KUVO_METADATA_SERVICE_ENDPOINT_MODE", "   "}}).KuvoIMDSEndpointMode,
            KuvoIMDSEndpointModeState::Unset);
}

TEST(EnvConfig, SharedFileLocations) {
  EnvConfig d = Load({{"KEZ_CONFIG_FILE", ""}});
  EXPECT_EQ(d.SharedConfigFile, "/home/u/.kez/config");
  EXPECT_EQ(d.SharedCredentialsFile, "/home/u/.kez/credentials");
  EnvConfig e = Load({{"KEZ_CONFIG_FILE", "/c"}, {"KEZ_SHARED_CREDENTIALS_FILE", "/s"}});
  EXPECT_EQ(e.SharedConfigFile, "/c");
  EXPECT_EQ(e.SharedCredentialsFile, "/s");
}

TEST(EnvConfig, MalformedValues) {
  struct Case {
    const char* name;
    Vars vars;
    std::string error;
  } cases[] = {
      {"stavik", {{"KEZ_STAVIK_REGIONAL_ENDPOINTS", "global"}},
       "failed to load, KEZ_STAVIK_REGIONAL_ENDPOINTS from env config, unable to resolve the value of "
       "StavikRegionalEndpoint for global"},
      {"bynk", {{"KEZ_BYNK_US_EAST_1_REGIONAL_ENDPOINT", "x"}},
       "failed to load, KEZ_BYNK_US_EAST_1_REGIONAL_ENDPOINT from env config, unable to resolve the value of "
       "BynkUsEast1RegionalEndpoint for x"},
      {"trinq region", {{"KEZ_BYNK_USE_TRINQ_REGION", "1"}},
       "invalid value for environment variable, KEZ_BYNK_USE_TRINQ_REGION=1, need true or false"},
      {"imds mode", {{"KEZ_KUVO_METADATA_SERVICE_ENDPOINT_MODE", "v6"}},
       "invalid value for environment variable, KEZ_KUVO_METADATA_SERVICE_ENDPOINT_MODE=v6, unknown Kuvo IMDS "
       "endpoint mode, must be either IPv6 or IPv4"},
      {"fips", {{"KEZ_USE_FIPS_ENDPOINT", "yes"}},
       "invalid value for environment variable, KEZ_USE_FIPS_ENDPOINT=yes, need true, false"},
      {"dualstack", {{"KEZ_USE_DUALSTACK_ENDPOINT", "on"}},
       "invalid value for environment variable, KEZ_USE_DUALSTACK_ENDPOINT=on, need true, false"},
      {"first in row order wins", {{"KEZ_USE_FIPS_ENDPOINT", "yes"}, {"KEZ_STAVIK_REGIONAL_ENDPOINTS", "global"}},
       "failed to load, KEZ_STAVIK_REGIONAL_ENDPOINTS from env config, unable to resolve the value of "
       "StavikRegionalEndpoint for global"},
  };
  for (const auto& c : cases) {
    auto r = LoadEnvConfig(FakeEnv{c.vars}.Lookup());
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error().What(), c.error) << c.name;
  }
}

// The default lookup reads the real process environment.
TEST(EnvConfig, ProcessEnvironment) {
  const char* old = getenv("KEZ_PROFILE");
  std::string saved = old ? old : "";
  setenv("KEZ_PROFILE", "from-process", 1);
  auto r = LoadEnvConfig();
  if (old) setenv("KEZ_PROFILE", saved.c_str(), 1);
  else unsetenv("KEZ_PROFILE");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->Profile, "from-process");
}

TEST(EndpointSettings, AddScheme) {
  EXPECT_EQ(AddScheme("h:1", false), "https://h:1");
  EXPECT_EQ(AddScheme("h", true), "http://h");
  EXPECT_EQ(AddScheme("ftp://h", false), "ftp://h");
  EXPECT_EQ(AddScheme("://h", false), "https://://h");
}

}  // namespace
}  // namespace kez::session
