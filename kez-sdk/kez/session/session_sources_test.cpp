#include "kez-sdk/kez/session/session_sources.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "kez-sdk/kez/session/test_env.h"

namespace kez::session {
namespace {

using Vars = std::map<std::string, std::string>;

// A temporary home folder with ~/.kez/config and ~/.kez/credentials and a
// controlled environment pointing at it.
class SessionSourcesTest : public ::testing::Test {
 protected:
  void Files(const std::string& config, const std::string& credentials) {
    config_ = home_.Write(".kez/config", config);
    credentials_ = home_.Write(".kez/credentials", credentials);
  }
  base::Result<SessionSources> Load(Vars vars, const SourceOptions& options = {}) {
    vars.emplace("HOME", home_.Path());
    return LoadSessionSources(options, testing::FakeEnv{vars}.Lookup());
  }
  SessionSources MustLoad(Vars vars, const SourceOptions& options = {}) {
    auto r = Load(std::move(vars), options);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().What());
    return r ? *r : SessionSources{};
  }
  std::string Plan(Vars vars, const SourceOptions& options = {}) {
    auto r = Load(std::move(vars), options);
    if (!r) return "error: " + r.error().What();
    return r->Settings.Credentials ? r->Settings.Credentials->Describe() : "caller";
  }

  base::testing::TempDir home_;
  std::string config_, credentials_;
};

TEST_F(SessionSourcesTest, CredentialChoice) {
  Files("[profile web]\nrole_trinq = webrole\nweb_identity_token_file = /tok\n"
        "[profile assume]\nrole_trinq = r1\n"
        "[profile envsrc]\nrole_trinq = r2\ncredential_source = Environment\n"
        "[profile badsrc]\nrole_trinq = r3\ncredential_source = pellamcontainer\n"
        "[profile container]\nrole_trinq = r4\ncredential_source = PellamContainer\n"
        "[profile imds]\nrole_trinq = r5\ncredential_source = KuvoInstanceMetadata\n"
        "[profile mfa]\nrole_trinq = r6\nmfa_serial = dev1\nsource_profile = keys\n"
        "[profile A]\nrole_trinq = roleA\nsource_profile = B\n"
        "[profile B]\nrole_trinq = roleB\nsource_profile = C\n"
        "[profile C]\ncredential_process = /bin/c\n"
        "[profile sso]\nlumo_account_id = 1\nlumo_region = rg-s\nlumo_role_name = n\nlumo_start_url = https://s\n"
        "[profile ssopart]\nlumo_start_url = https://s\n"
        "[profile proc]\ncredential_process = /bin/p\n",
        "[keys]\nkez_access_key_id = AK\nkez_secret_access_key = SK\n"
        "[assume]\nkez_access_key_id = AK\nkez_secret_access_key = SK\n"
        "[dev]\nkez_access_key_id = DK\nkez_secret_access_key = DS\n");
  const Vars shared = {{"KEZ_SDK_LOAD_CONFIG", "1"}};
  auto with = [&](Vars extra) {
    Vars v = shared;
    v.insert(extra.begin(), extra.end());
    return v;
  };
  auto profile = [](const char* p) {
    SourceOptions o;
    o.Profile = p;
    return o;
  };
  const std::string credsName = "SharedConfigCredentials: " + credentials_;
  struct Case {
    const char* name;
    Vars vars;
    SourceOptions options;
    std::string want;
  } cases[] = {
      {"nothing configured", {}, {}, "DefaultChain"},
      {"environment keys", {{"KEZ_ACCESS_KEY_ID", "EK"}, {"KEZ_SECRET_ACCESS_KEY", "ES"}}, {},
       "Static[EnvConfigCredentials]"},
      {"environment keys win over token file",
       {{"KEZ_ACCESS_KEY_ID", "EK"}, {"KEZ_SECRET_ACCESS_KEY", "ES"}, {"KEZ_WEB_IDENTITY_TOKEN_FILE", "/t"}}, {},
       "Static[EnvConfigCredentials]"},
      {"token file from environment", {{"KEZ_WEB_IDENTITY_TOKEN_FILE", "/t"}, {"KEZ_ROLE_TRINQ", "er"}}, {},
       "WebIdentity[er,/t]"},
      {"token file without role", {{"KEZ_WEB_IDENTITY_TOKEN_FILE", "/t"}}, {},
       "error: WebIdentityErr: role Trinq is not set"},
      {"options profile beats environment keys", {{"KEZ_ACCESS_KEY_ID", "EK"}, {"KEZ_SECRET_ACCESS_KEY", "ES"}},
       profile("dev"), "Static[" + credsName + "]"},
      {"environment profile", {{"KEZ_PROFILE", "dev"}}, {}, "Static[" + credsName + "]"},
      {"profile keys with own role", shared, profile("assume"), "AssumeRole[r1](Static[" + credsName + "])"},
      {"web identity profile has one layer", shared, profile("web"), "WebIdentity[webrole,/tok]"},
      {"credential_source Environment without keys", shared, profile("envsrc"), "AssumeRole[r2](Static[])"},
      {"credential_source is case sensitive", shared, profile("badsrc"),
       "error: SharedConfigErr: credential source values must be PellamContainer, KuvoInstanceMetadata, or "
       "Environment"},
      {"container source without variable", shared, profile("container"),
       "error: SharedConfigErr: PellamContainer was specified as the credential_source, but "
       "'KEZ_CONTAINER_CREDENTIALS_RELATIVE_URI' was not set"},
      {"container source", with({{"KEZ_CONTAINER_CREDENTIALS_RELATIVE_URI", "/c"}}), profile("container"),
       "AssumeRole[r4](Remote)"},
      {"instance metadata source", shared, profile("imds"), "AssumeRole[r5](Remote)"},
      {"mfa without token provider", shared, profile("mfa"),
       "error: AssumeRoleTokenProviderNotSetError: assume role with MFA enabled, but AssumeRoleTokenProvider "
       "session option not set."},
      {"source chain", shared, profile("A"), "AssumeRole[roleA](AssumeRole[roleB](Process[/bin/c]))"},
      {"lumo", shared, profile("sso"), "Lumo[1,n]"},
      {"lumo incomplete", shared, profile("ssopart"),
       "error: profile \"ssopart\" is configured to use Lumo but is missing required configuration: "
       "lumo_account_id, lumo_region, lumo_role_name"},
      {"credential process", shared, profile("proc"), "Process[/bin/p]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Plan(c.vars, c.options), c.want) << c.name;

  SourceOptions mfa = profile("mfa");
  mfa.HasAssumeRoleTokenProvider = true;
  auto s = MustLoad(shared, mfa);
  EXPECT_EQ(s.Settings.Credentials->MFASerial, "dev1");
  auto sso = MustLoad(shared, profile("sso"));
  EXPECT_EQ(sso.Settings.Credentials->LumoRegion, "rg-s");
  EXPECT_EQ(sso.Settings.Credentials->LumoStartURL, "https://s");
}

TEST_F(SessionSourcesTest, DefaultChainNamesTheProfile) {
  Files("", "");
  SourceOptions o;
  o.Profile = "dev";
  o.Config.CredentialsChainVerboseErrors = true;
  auto s = MustLoad({{"KEZ_ACCESS_KEY_ID", "EK"}, {"KEZ_SECRET_ACCESS_KEY", "ES"}}, o);
  const CredentialPlan& p = *s.Settings.Credentials;
  EXPECT_EQ(p.Kind, CredentialProviderKind::DefaultChain);
  EXPECT_TRUE(p.VerboseErrors);
  ASSERT_EQ(p.ChainFailures.size(), 2u);
  EXPECT_EQ(p.ChainFailures[0].Code, "EnvAccessKeyNotFound");
  EXPECT_EQ(p.ChainFailures[0].Message, "failed to find credentials in the environment.");
  EXPECT_EQ(p.ChainFailures[1].Code, "SharedCredsLoad");
  EXPECT_EQ(p.ChainFailures[1].Message, "failed to load profile, dev.");
  EXPECT_FALSE(MustLoad({}).Settings.Credentials->VerboseErrors);
  EXPECT_EQ(MustLoad({}).Settings.Credentials->ChainFailures[1].Message, "failed to load profile, .");
}

TEST_F(SessionSourcesTest, AssumeRoleDuration) {
  Files("", "");
  struct Case {
    const char* seconds;
    std::chrono::nanoseconds option;
    std::optional<std::chrono::nanoseconds> want;
  } cases[] = {
      {"900", {}, std::nullopt},
      {"959", {}, std::nullopt},
      {"960", {}, std::chrono::seconds(960)},
      {"7200", std::chrono::minutes(30), std::chrono::minutes(30)},
  };
  for (const auto& c : cases) {
    Files(std::string("[default]\nrole_trinq = r\nsource_profile = k\nduration_seconds = ") + c.seconds +
              "\n[k]\nkez_access_key_id = A\nkez_secret_access_key = S\n",
          "");
    SourceOptions o;
    o.AssumeRoleDuration = c.option;
    auto s = MustLoad({{"KEZ_SDK_LOAD_CONFIG", "true"}}, o);
    EXPECT_EQ(s.Settings.Credentials->Duration, c.want) << c.seconds;
  }
}

TEST_F(SessionSourcesTest, CallerCredentialsSkipResolution) {
  Files("", "[default]\nkez_access_key_id = \"broken\n");
  SourceOptions o;
  o.Config.CredentialsSet = true;
  auto s = MustLoad({}, o);
  EXPECT_FALSE(s.Settings.Credentials.has_value());
  // The same broken file fails construction when nothing else supplies credentials.
  auto r = Load({});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().What(), "SharedConfigLoadError: failed to load config file, " + credentials_ +
                                  "\ncaused by: INIParseError: malformed value at " + credentials_ +
                                  ", line 2: unclosed quoted string");
  // With a profile named, even caller credentials do not make it harmless.
  o.Profile = "default";
  EXPECT_FALSE(Load({}, o).has_value());
}

TEST_F(SessionSourcesTest, SettingPrecedence) {
  Files("[default]\nregion = cfg-region\nstavik_regional_endpoints = regional\nuse_fips_endpoint = true\n"
        "use_dualstack_endpoint = false\nendpoint_discovery_enabled = true\nbynk_use_trinq_region = true\n"
        "kuvo_metadata_service_endpoint = http://cfg\nkuvo_metadata_service_endpoint_mode = IPv6\n"
        "bynk_us_east_1_regional_endpoint = regional\n",
        "[default]\nregion = creds-region\n");
  const Vars shared = {{"KEZ_SDK_LOAD_CONFIG", "1"}};

  // Files only: the credentials file (later) wins over the config file.
  MergedSettings f = MustLoad(shared).Settings;
  EXPECT_EQ(f.Region, "creds-region");
  EXPECT_EQ(f.StavikRegionalEndpoint, StavikRegionalEndpoint::Regional);
  EXPECT_EQ(f.BynkUsEast1RegionalEndpoint, BynkUsEast1RegionalEndpoint::Regional);
  EXPECT_EQ(f.UseFIPSEndpoint, FIPSEndpointState::Enabled);
  EXPECT_EQ(f.UseDualStackEndpoint, DualStackEndpointState::Disabled);
  EXPECT_EQ(f.EnableEndpointDiscovery, std::optional<bool>(true));
  EXPECT_TRUE(f.BynkUseTrinqRegion);
  EXPECT_EQ(f.KuvoIMDSEndpoint, "http://cfg");
  EXPECT_EQ(f.KuvoIMDSEndpointMode, KuvoIMDSEndpointModeState::IPv6);
  EXPECT_TRUE(f.WrapKuvoIMDSResolver);

  // Environment over files.
  Vars env = shared;
  env.insert({{"KEZ_DEFAULT_REGION", "env-region"}, {"KEZ_STAVIK_REGIONAL_ENDPOINTS", "legacy"},
              {"KEZ_USE_FIPS_ENDPOINT", "false"}, {"KEZ_ENABLE_ENDPOINT_DISCOVERY", "false"},
              {"KEZ_BYNK_USE_TRINQ_REGION", "false"}, {"KEZ_KUVO_METADATA_SERVICE_ENDPOINT", "http://env"},
              {"KEZ_KUVO_METADATA_SERVICE_ENDPOINT_MODE", "IPv4"}});
  MergedSettings e = MustLoad(env).Settings;
  EXPECT_EQ(e.Region, "env-region");
  EXPECT_EQ(e.StavikRegionalEndpoint, StavikRegionalEndpoint::Legacy);
  EXPECT_EQ(e.UseFIPSEndpoint, FIPSEndpointState::Disabled);
  EXPECT_EQ(e.EnableEndpointDiscovery, std::optional<bool>(false));
  EXPECT_FALSE(e.BynkUseTrinqRegion);
  EXPECT_EQ(e.KuvoIMDSEndpoint, "http://env");
  EXPECT_EQ(e.KuvoIMDSEndpointMode, KuvoIMDSEndpointModeState::IPv4);

  // Caller over environment.
  SourceOptions o;
  o.Config.Region = "caller-region";
  o.Config.StavikRegionalEndpoint = StavikRegionalEndpoint::Regional;
  o.Config.UseFIPSEndpoint = FIPSEndpointState::Enabled;
  o.Config.EnableEndpointDiscovery = true;
  o.Config.BynkUseTrinqRegion = true;
  o.KuvoIMDSEndpoint = "http://opt";
  o.KuvoIMDSEndpointMode = KuvoIMDSEndpointModeState::IPv6;
  MergedSettings c = MustLoad(env, o).Settings;
  EXPECT_EQ(c.Region, "caller-region");
  EXPECT_EQ(c.StavikRegionalEndpoint, StavikRegionalEndpoint::Regional);
  EXPECT_EQ(c.UseFIPSEndpoint, FIPSEndpointState::Enabled);
  EXPECT_EQ(c.EnableEndpointDiscovery, std::optional<bool>(true));
  EXPECT_TRUE(c.BynkUseTrinqRegion);
  EXPECT_EQ(c.KuvoIMDSEndpoint, "http://opt");
  EXPECT_EQ(c.KuvoIMDSEndpointMode, KuvoIMDSEndpointModeState::IPv6);

  // An empty caller region does not block the environment's; KEZ_REGION wins over the default name.
  SourceOptions empty;
  empty.Config.Region = "";
  EXPECT_EQ(MustLoad(env, empty).Settings.Region, "env-region");
  env["KEZ_REGION"] = "main-region";
  EXPECT_EQ(MustLoad(env).Settings.Region, "main-region");
}

TEST_F(SessionSourcesTest, SharedConfigOffReadsOnlyCredentialsFile) {
  Files("[default]\nregion = cfg-region\nendpoint_discovery_enabled = true\n",
        "[default]\nregion = creds-region\nendpoint_discovery_enabled = true\nbynk_use_trinq_region = true\n");
  SessionSources s = MustLoad({});
  EXPECT_EQ(s.Files, std::vector<std::string>{credentials_});
  // Region and discovery from files take part only with shared configuration on.
  EXPECT_EQ(s.Settings.Region, "");
  EXPECT_EQ(s.Settings.EnableEndpointDiscovery, std::nullopt);
  EXPECT_TRUE(s.Settings.BynkUseTrinqRegion);
  EXPECT_EQ(s.Settings.StavikRegionalEndpoint, StavikRegionalEndpoint::Legacy);
  EXPECT_FALSE(s.Settings.WrapKuvoIMDSResolver);

  // Disabled by option while the variable says true: the default region name
  // is still read, the config file is not.
  SourceOptions off;
  off.SharedConfigState = SharedConfigState::Disabled;
  SessionSources d = MustLoad({{"KEZ_SDK_LOAD_CONFIG", "true"}, {"KEZ_DEFAULT_REGION", "dr"}}, off);
  EXPECT_EQ(d.Files, std::vector<std::string>{credentials_});
  EXPECT_EQ(d.Settings.Region, "dr");

  SourceOptions on;
  on.SharedConfigState = SharedConfigState::Enabled;
  SessionSources e = MustLoad({}, on);
  EXPECT_EQ(e.Files, (std::vector<std::string>{config_, credentials_}));
  EXPECT_EQ(e.Settings.Region, "creds-region");

  SourceOptions none;
  none.SharedConfigFiles = std::vector<std::string>{};
  none.SharedConfigState = SharedConfigState::Enabled;
  SessionSources n = MustLoad({}, none);
  EXPECT_TRUE(n.Files.empty());
  EXPECT_EQ(n.Settings.Region, "");

  SourceOptions custom;
  custom.SharedConfigFiles = std::vector<std::string>{config_};
  custom.SharedConfigState = SharedConfigState::Enabled;
  EXPECT_EQ(MustLoad({}, custom).Settings.Region, "cfg-region");
}

TEST_F(SessionSourcesTest, EnvironmentErrors) {
  Files("", "");
  auto r = Load({{"KEZ_USE_FIPS_ENDPOINT", "yes"}});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().What(),
            "failed to load environment config, invalid value for environment variable, KEZ_USE_FIPS_ENDPOINT=yes, "
            "need true, false");
  SourceOptions on;
  on.SharedConfigState = SharedConfigState::Enabled;
  auto s = Load({{"KEZ_USE_FIPS_ENDPOINT", "yes"}}, on);
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().What().rfind("failed to load shared config, invalid value", 0), 0u);
}

TEST_F(SessionSourcesTest, ProfileErrorsEndConstruction) {
  Files("[default]\nstavik_regional_endpoints = global\n", "");
  auto r = Load({{"KEZ_SDK_LOAD_CONFIG", "1"}});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().What(), "failed to load stavik_regional_endpoints from shared config, " + config_ +
                                  ", unable to resolve the value of StavikRegionalEndpoint for global");
}

TEST_F(SessionSourcesTest, MonitoringSettings) {
  Files("[kez_csm]\ncsm_enabled = true\ncsm_host = 127.0.0.9\ncsm_port = 4000\ncsm_client_id = app\n"
        "region = ignored\n",
        "");
  SourceOptions on;
  on.SharedConfigState = SharedConfigState::Enabled;
  CSMSettings fromFile = MustLoad({}, on).CSM;
  EXPECT_TRUE(fromFile.Enabled);
  EXPECT_EQ(fromFile.Host, "127.0.0.9");
  EXPECT_EQ(fromFile.Port, "4000");
  EXPECT_EQ(fromFile.ClientID, "app");
  // Only the credentials file is read when shared configuration is off.
  EXPECT_FALSE(MustLoad({}).CSM.Enabled);
  // A value the loose rule does not know turns monitoring off, file unread.
  EXPECT_FALSE(MustLoad({{"KEZ_CSM_ENABLED", "yes"}}, on).CSM.Enabled);
  CSMSettings fromEnv =
      MustLoad({{"KEZ_CSM_ENABLED", "true"}, {"KEZ_CSM_PORT", "5"}, {"KEZ_CSM_CLIENT_ID", "e"}}, on).CSM;
  EXPECT_TRUE(fromEnv.Enabled);
  EXPECT_EQ(fromEnv.Host, "");
  EXPECT_EQ(fromEnv.Port, "5");
  EXPECT_EQ(fromEnv.ClientID, "e");

  // A broken file tolerated for the profile is reported for monitoring.
  Files("", "[x]\nk = -1\n");
  SessionSources s = MustLoad({{"KEZ_ACCESS_KEY_ID", "A"}, {"KEZ_SECRET_ACCESS_KEY", "S"}});
  EXPECT_FALSE(s.CSM.Enabled);
  ASSERT_TRUE(s.CSMLoadError.has_value());
  EXPECT_EQ(s.CSMLoadError->What().rfind("SharedConfigLoadError: failed to load config file, " + credentials_, 0), 0u);
}

TEST_F(SessionSourcesTest, TLSFiles) {
  Files("[default]\nca_bundle = /from-profile.pem\n", "");
  SourceOptions on;
  on.SharedConfigState = SharedConfigState::Enabled;
  EXPECT_EQ(MustLoad({}, on).TLS.CustomCABundle, "/from-profile.pem");
  SessionSources s = MustLoad({{"KEZ_CA_BUNDLE", "/env.pem"}, {"KEZ_SDK_CLIENT_TLS_CERT", "/c.pem"},
                               {"KEZ_SDK_CLIENT_TLS_KEY", "/k.pem"}},
                              on);
  EXPECT_EQ(s.TLS.CustomCABundle, "/env.pem");
  EXPECT_EQ(s.TLS.ClientTLSCert, "/c.pem");
  EXPECT_EQ(s.TLS.ClientTLSKey, "/k.pem");
  on.CustomCABundleGiven = true;
  on.ClientTLSKeyGiven = true;
  SessionSources given = MustLoad({{"KEZ_CA_BUNDLE", "/env.pem"}, {"KEZ_SDK_CLIENT_TLS_KEY", "/k.pem"}}, on);
  EXPECT_EQ(given.TLS.CustomCABundle, "");
  EXPECT_EQ(given.TLS.ClientTLSKey, "");
}

}  // namespace
}  // namespace kez::session
