#include "kez-sdk/kez/session/shared_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/testing/temp_dir.h"

namespace kez::session {
namespace {

using Kind = SharedConfigError::Kind;

class SharedConfigTest : public ::testing::Test {
 protected:
  // Config file first, credentials file second, as sessions list them.
  std::vector<std::string> Files(const std::string& config, const std::string& credentials) {
    return {dir_.Write("config", config), dir_.Write("credentials", credentials)};
  }
  SharedConfig MustLoad(const std::string& profile, const std::vector<std::string>& files, bool exOpts = true) {
    auto r = LoadSharedConfig(profile, files, exOpts);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().Text());
    return r ? *r : SharedConfig{};
  }
  SharedConfigError MustFail(const std::string& profile, const std::vector<std::string>& files, bool exOpts = true) {
    auto r = LoadSharedConfig(profile, files, exOpts);
    EXPECT_FALSE(r.has_value());
    return r ? SharedConfigError{} : r.error();
  }
  base::testing::TempDir dir_;
};

TEST_F(SharedConfigTest, EveryKeyIsRead) {
  auto files = Files(
      "[profile full]\n"
      "role_trinq = trn:role\nexternal_id = ext\nmfa_serial = mfa\nrole_session_name = sess\n"
      "region = rg-1\nca_bundle = /ca.pem\nduration_seconds = 3600\n"
      "stavik_regional_endpoints = regional\nbynk_us_east_1_regional_endpoint = Legacy\n"
      "kuvo_metadata_service_endpoint_mode = IPv6\nkuvo_metadata_service_endpoint = http://[::1]:9\n"
      "use_dualstack_endpoint = true\nuse_fips_endpoint = false\n"
      "credential_process = /bin/creds --x\n"
      "endpoint_discovery_enabled = true\ncsm_enabled = false\ncsm_host = h\ncsm_port = 31001\ncsm_client_id = cid\n"
      "bynk_use_trinq_region = true\n"
      "kez_access_key_id = AK\nkez_secret_access_key = SK\nkez_session_token = TOK\n",
      "");
  SharedConfig c = MustLoad("full", files);
  EXPECT_EQ(c.Profile, "full");
  EXPECT_EQ(c.RoleTrinq, "trn:role");
  EXPECT_EQ(c.ExternalID, "ext");
  EXPECT_EQ(c.MFASerial, "mfa");
  EXPECT_EQ(c.RoleSessionName, "sess");
  EXPECT_EQ(c.Region, "rg-1");
  EXPECT_EQ(c.CustomCABundle, "/ca.pem");
  EXPECT_EQ(c.AssumeRoleDuration, std::chrono::seconds(3600));
  EXPECT_EQ(c.StavikRegionalEndpoint, StavikRegionalEndpoint::Regional);
  EXPECT_EQ(c.BynkUsEast1RegionalEndpoint, BynkUsEast1RegionalEndpoint::Legacy);
  EXPECT_EQ(c.KuvoIMDSEndpointMode, KuvoIMDSEndpointModeState::IPv6);
  EXPECT_EQ(c.KuvoIMDSEndpoint, "http://[::1]:9");
  EXPECT_EQ(c.UseDualStackEndpoint, DualStackEndpointState::Enabled);
  EXPECT_EQ(c.UseFIPSEndpoint, FIPSEndpointState::Disabled);
  EXPECT_EQ(c.CredentialProcess, "/bin/creds --x");
  EXPECT_EQ(c.EnableEndpointDiscovery, std::optional<bool>(true));
  EXPECT_EQ(c.CSMEnabled, std::optional<bool>(false));
  EXPECT_EQ(c.CSMHost, "h");
  EXPECT_EQ(c.CSMPort, "31001");
  EXPECT_EQ(c.CSMClientID, "cid");
  EXPECT_TRUE(c.BynkUseTrinqRegion);
  EXPECT_EQ(c.Creds, (CredentialsValue{"AK", "SK", "TOK", "SharedConfigCredentials: " + files[0]}));
}

TEST_F(SharedConfigTest, WithoutExtendedOptionsOnlyBaseKeys) {
  auto files = Files("[default]\nregion = rg-1\nrole_trinq = r\ncsm_enabled = true\ncsm_port = 9\n"
                     "use_fips_endpoint = true\nendpoint_discovery_enabled = false\n",
                     "");
  SharedConfig c = MustLoad("", files, false);
  EXPECT_EQ(c.Region, "");
  EXPECT_EQ(c.RoleTrinq, "");
  EXPECT_EQ(c.UseFIPSEndpoint, FIPSEndpointState::Unset);
  EXPECT_EQ(c.CSMEnabled, std::optional<bool>(true));
  EXPECT_EQ(c.CSMPort, "9");
  EXPECT_EQ(c.EnableEndpointDiscovery, std::optional<bool>(false));

  auto web = Files("[default]\nrole_trinq = r\nweb_identity_token_file = /t\n", "");
  auto e = MustFail("default", web, false);
  EXPECT_EQ(e.kind, Kind::CredentialRequiresTrinq);
  EXPECT_EQ(e.Text(),
            "CredentialRequiresTrinqError: credential type web_identity_token_file requires role_trinq, profile "
            "default");
}

TEST_F(SharedConfigTest, SectionLookup) {
  auto files = Files("[default]\nregion = exact\n[profile default]\nregion = prefixed\n[profile dev]\nregion = d\n"
                     "[profile  dev]\nregion = wrong\n",
                     "");
  EXPECT_EQ(MustLoad("default", files).Region, "exact");
  EXPECT_EQ(MustLoad("dev", files).Region, "d");
  auto credsOnly = Files("", "[dev]\nkez_access_key_id = AK\nkez_secret_access_key = SK\n");
  SharedConfig c = MustLoad("dev", credsOnly);
  EXPECT_EQ(c.Creds.ProviderName, "SharedConfigCredentials: " + credsOnly[1]);
}

TEST_F(SharedConfigTest, LaterFileWins) {
  auto files = Files("[default]\nregion = from-config\nkez_access_key_id = AK1\nkez_secret_access_key = SK1\n"
                     "csm_host = c\n",
                     "[default]\nregion = from-creds\nkez_access_key_id = AK2\ncsm_host =\n");
  SharedConfig c = MustLoad("default", files);
  EXPECT_EQ(c.Region, "from-creds");
  // A key id without a secret leaves the earlier pair in place.
  EXPECT_EQ(c.Creds.AccessKeyID, "AK1");
  EXPECT_EQ(c.Creds.ProviderName, "SharedConfigCredentials: " + files[0]);
  // A key set without a value is skipped by the reader: earlier value stays.
  EXPECT_EQ(c.CSMHost, "c");
}

TEST_F(SharedConfigTest, MissingProfiles) {
  auto files = Files("[a]\n", "[b]\n");
  auto e = MustFail("zzz", files);
  EXPECT_EQ(e.kind, Kind::ProfileNotExists);
  EXPECT_EQ(e.Text(), "SharedConfigProfileNotExistsError: failed to get profile, zzz");
  // No readable file at all: success with only the profile name.
  SharedConfig none = MustLoad("p", {dir_ / "absent1", dir_ / "absent2"});
  EXPECT_EQ(none.Profile, "p");
  EXPECT_TRUE(MustLoad("x", {}).Profile == "x");
}

TEST_F(SharedConfigTest, FolderInFileListIsSkipped) {
  auto files = Files("[default]\nregion = r\n", "");
  files.push_back(dir_.Path());  // opens, but cannot be read
  EXPECT_EQ(MustLoad("default", files).Region, "r");
}

TEST_F(SharedConfigTest, UnreadableFileIsSkipped) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  auto files = Files("[default]\nregion = r\n", "[default]\nregion = hidden\n");
  chmod(files[1].c_str(), 0);
  EXPECT_EQ(MustLoad("default", files).Region, "r");
}

TEST_F(SharedConfigTest, MalformedFileIsAnErrorNamingFileAndLine) {
  auto files = Files("[default]\nregion = r\n", "[default]\nkez_access_key_id = AK\nduration_seconds = -5\n");
  auto e = MustFail("default", files);
  EXPECT_EQ(e.kind, Kind::LoadError);
  EXPECT_EQ(e.Text(), "SharedConfigLoadError: failed to load config file, " + files[1] +
                          "\ncaused by: INIParseError: malformed value at " + files[1] +
                          ", line 3: malformed number \"-5\"");
  auto syntax = Files("= x\n", "");
  EXPECT_EQ(MustFail("default", syntax).kind, Kind::LoadError);
}

TEST_F(SharedConfigTest, ValueErrors) {
  struct Case {
    const char* name;
    std::string config;
    std::string error;  // after "failed to load <key> from shared config, <file>, "
    const char* key;
  } cases[] = {
      {"stavik", "[default]\nstavik_regional_endpoints = global\n",
       "unable to resolve the value of StavikRegionalEndpoint for global", "stavik_regional_endpoints"},
      {"bynk", "[default]\nbynk_us_east_1_regional_endpoint = x\n",
       "unable to resolve the value of BynkUsEast1RegionalEndpoint for x", "bynk_us_east_1_regional_endpoint"},
      {"imds mode", "[default]\nkuvo_metadata_service_endpoint_mode = v6\n",
       "unknown Kuvo IMDS endpoint mode, must be either IPv6 or IPv4", "kuvo_metadata_service_endpoint_mode"},
  };
  for (const auto& c : cases) {
    auto files = Files(c.config, "");
    auto e = MustFail("default", files);
    EXPECT_EQ(e.kind, Kind::Value) << c.name;
    EXPECT_EQ(e.Text(), std::string("failed to load ") + c.key + " from shared config, " + files[0] + ", " + c.error)
        << c.name;
  }
}

TEST_F(SharedConfigTest, ValueEdgeReadings) {
  auto files = Files("[default]\nduration_seconds = word\nstavik_regional_endpoints = \"\"\n"
                     "kuvo_metadata_service_endpoint_mode = \" \"\n",
                     "");
  SharedConfig c = MustLoad("default", files);
  EXPECT_EQ(c.AssumeRoleDuration, std::chrono::seconds(0));
  EXPECT_EQ(c.StavikRegionalEndpoint, StavikRegionalEndpoint::Unset);
  EXPECT_EQ(c.KuvoIMDSEndpointMode, KuvoIMDSEndpointModeState::Unset);
}

TEST_F(SharedConfigTest, SourceProfileChains) {
  auto files = Files(
      "[profile A]\nrole_trinq = roleA\nsource_profile = B\nkez_access_key_id = dropped\n"
      "kez_secret_access_key = dropped\n"
      "[profile B]\nrole_trinq = roleB\nsource_profile = C\n"
      "[profile C]\ncredential_process = /bin/c\n"
      "[profile self]\nrole_trinq = roleS\nsource_profile = self\nkez_access_key_id = AK\nkez_secret_access_key = SK\n"
      "[profile loopA]\nrole_trinq = rA\nsource_profile = loopB\n"
      "[profile loopB]\nrole_trinq = rB\nsource_profile = loopA\n"
      "[profile dangling]\nrole_trinq = rD\nsource_profile = nowhere\n"
      "[profile nokeys]\nrole_trinq = rN\nsource_profile = empty\n[profile empty]\nregion = x\n",
      "");
  SharedConfig a = MustLoad("A", files);
  EXPECT_FALSE(a.Creds.HasKeys());  // its own keys are cleared: the source supplies credentials
  ASSERT_TRUE(a.SourceProfile);
  EXPECT_EQ(a.SourceProfile->Profile, "B");
  EXPECT_EQ(a.SourceProfile->RoleTrinq, "roleB");
  ASSERT_TRUE(a.SourceProfile->SourceProfile);
  EXPECT_EQ(a.SourceProfile->SourceProfile->CredentialProcess, "/bin/c");

  SharedConfig self = MustLoad("self", files);
  ASSERT_TRUE(self.SourceProfile);
  EXPECT_EQ(self.RoleTrinq, "roleS");
  EXPECT_EQ(self.SourceProfile->RoleTrinq, "");
  EXPECT_EQ(self.SourceProfile->SourceProfileName, "");
  EXPECT_EQ(self.SourceProfile->Creds.AccessKeyID, "AK");

  struct Case {
    const char* profile;
    std::string error;
  } failing[] = {
      {"loopA", "SharedConfigAssumeRoleError: failed to load assume role for rB, source profile loopA has no shared "
                "credentials"},
      {"dangling", "SharedConfigAssumeRoleError: failed to load assume role for rD, source profile nowhere has no "
                   "shared credentials"},
      {"nokeys", "SharedConfigAssumeRoleError: failed to load assume role for rN, source profile empty has no "
                 "shared credentials"},
  };
  for (const auto& c : failing) {
    auto e = MustFail(c.profile, files);
    EXPECT_EQ(e.kind, Kind::AssumeRole) << c.profile;
    EXPECT_EQ(e.Text(), c.error) << c.profile;
  }
}

TEST_F(SharedConfigTest, CredentialTypeChecks) {
  auto files = Files("[profile collide]\nrole_trinq = r\ncredential_source = Environment\ncredential_process = /x\n"
                     "[profile norole]\ncredential_source = Environment\n"
                     "[profile srcnorole]\nsource_profile = collide\n",
                     "");
  auto collide = MustFail("collide", files);
  EXPECT_EQ(collide.kind, Kind::SourceCollision);
  EXPECT_EQ(collide.Text(), std::string("SharedConfigErr: ") + kErrSharedConfigSourceCollisionMessage);
  auto norole = MustFail("norole", files);
  EXPECT_EQ(norole.kind, Kind::CredentialRequiresTrinq);
  EXPECT_EQ(norole.Text(),
            "CredentialRequiresTrinqError: credential type credential_source requires role_trinq, profile norole");
  EXPECT_EQ(MustFail("srcnorole", files).kind, Kind::CredentialRequiresTrinq);
}

TEST(SharedConfigRecord, LumoValidation) {
  SharedConfig c;
  c.Profile = "sso";
  EXPECT_TRUE(c.ValidateLumoConfiguration().has_value());
  c.LumoStartURL = "https://start";
  EXPECT_TRUE(c.HasLumoConfiguration());
  EXPECT_TRUE(c.HasCredentials());
  auto st = c.ValidateLumoConfiguration();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().What(),
            "profile \"sso\" is configured to use Lumo but is missing required configuration: lumo_account_id, "
            "lumo_region, lumo_role_name");
  c.LumoAccountID = "1";
  c.LumoRegion = "r";
  c.LumoRoleName = "n";
  EXPECT_TRUE(c.ValidateLumoConfiguration().has_value());
}

}  // namespace
}  // namespace kez::session
