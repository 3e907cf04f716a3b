#include "kez-sdk/kez/session/env_config.h"

#include <strings.h>

#include <fmt/format.h>

#include <initializer_list>

namespace kez::session {
namespace {

std::string FirstSet(const EnvLookup& env, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    std::string v = env(n);
    if (!v.empty()) return v;
  }
  return "";
}

// "true"/"false" in any case; nullopt for anything else.
std::optional<bool> ParseBoolStrict(const std::string& v) {
  if (strcasecmp(v.c_str(), "true") == 0) return true;
  if (strcasecmp(v.c_str(), "false") == 0) return false;
  return std::nullopt;
}

template <typename State>
base::Status SetSwitchFromEnv(State& out, const EnvLookup& env, const char* name) {
  std::string v = env(name);
  if (v.empty()) return {};
  auto b = ParseBoolStrict(v);
  if (!b) return base::Fail(fmt::format("invalid value for environment variable, {}={}, need true, false", name, v));
  out = *b ? State::Enabled : State::Disabled;
  return {};
}

}  // namespace

bool ParseBoolLoose(const std::string& t) {
  return t == "1" || t == "t" || t == "T" || t == "TRUE" || t == "true" || t == "True";
}

base::Result<EnvConfig> LoadEnvConfig(const EnvLookup& env) {
  return EnvConfigLoad(ParseBoolLoose(env("KEZ_SDK_LOAD_CONFIG")), env);
}

base::Result<EnvConfig> LoadSharedEnvConfig(const EnvLookup& env) { return EnvConfigLoad(true, env); }

base::Result<EnvConfig> EnvConfigLoad(bool enableSharedConfig, const EnvLookup& env) {
  EnvConfig cfg;
  cfg.EnableSharedConfig = enableSharedConfig;

  CredentialsValue creds;
  creds.AccessKeyID = FirstSet(env, {"KEZ_ACCESS_KEY_ID", "KEZ_ACCESS_KEY"});
  creds.SecretAccessKey = FirstSet(env, {"KEZ_SECRET_ACCESS_KEY", "KEZ_SECRET_KEY"});
  creds.SessionToken = env("KEZ_SESSION_TOKEN");
  if (creds.HasKeys()) {
    creds.ProviderName = kEnvConfigCredentialsProvider;
    cfg.Creds = creds;
  }

  cfg.RoleTrinq = env("KEZ_ROLE_TRINQ");
  cfg.RoleSessionName = env("KEZ_ROLE_SESSION_NAME");
  cfg.WebIdentityTokenFilePath = env("KEZ_WEB_IDENTITY_TOKEN_FILE");

  cfg.csmEnabled = env("KEZ_CSM_ENABLED");
  if (!cfg.csmEnabled.empty()) cfg.CSMEnabled = ParseBoolLoose(cfg.csmEnabled);
  cfg.CSMHost = env("KEZ_CSM_HOST");
  cfg.CSMPort = env("KEZ_CSM_PORT");
  cfg.CSMClientID = env("KEZ_CSM_CLIENT_ID");

  // The "DEFAULT" names belong to the shared-configuration convention and
  // are honoured only when that is enabled.
  cfg.Region = enableSharedConfig ? FirstSet(env, {"KEZ_REGION", "KEZ_DEFAULT_REGION"}) : env("KEZ_REGION");
  cfg.Profile = enableSharedConfig ? FirstSet(env, {"KEZ_PROFILE", "KEZ_DEFAULT_PROFILE"}) : env("KEZ_PROFILE");

  cfg.enableEndpointDiscovery = env("KEZ_ENABLE_ENDPOINT_DISCOVERY");
  if (!cfg.enableEndpointDiscovery.empty()) cfg.EnableEndpointDiscovery = cfg.enableEndpointDiscovery != "false";

  cfg.SharedCredentialsFile = env("KEZ_SHARED_CREDENTIALS_FILE");
  cfg.SharedConfigFile = env("KEZ_CONFIG_FILE");
  if (cfg.SharedCredentialsFile.empty())
    cfg.SharedCredentialsFile = ::internal::shareddefaults::SharedCredentialsFilename(env);
  if (cfg.SharedConfigFile.empty()) cfg.SharedConfigFile = ::internal::shareddefaults::SharedConfigFilename(env);

  cfg.CustomCABundle = env("KEZ_CA_BUNDLE");
  cfg.ClientTLSCert = env("KEZ_SDK_CLIENT_TLS_CERT");
  cfg.ClientTLSKey = env("KEZ_SDK_CLIENT_TLS_KEY");

  const char* stavikKey = "KEZ_STAVIK_REGIONAL_ENDPOINTS";
  if (std::string v = env(stavikKey); !v.empty()) {
    auto r = GetStavikRegionalEndpoint(v);
    if (!r) return base::Fail(fmt::format("failed to load, {} from env config, {}", stavikKey, r.error().What()));
    cfg.StavikRegionalEndpoint = *r;
  }
  const char* bynkKey = "KEZ_BYNK_US_EAST_1_REGIONAL_ENDPOINT";
  if (std::string v = env(bynkKey); !v.empty()) {
    auto r = GetBynkUsEast1RegionalEndpoint(v);
    if (!r) return base::Fail(fmt::format("failed to load, {} from env config, {}", bynkKey, r.error().What()));
    cfg.BynkUsEast1RegionalEndpoint = *r;
  }
  const char* trinqRegionKey = "KEZ_BYNK_USE_TRINQ_REGION";
  if (std::string v = env(trinqRegionKey); !v.empty()) {
    auto b = ParseBoolStrict(v);
    if (!b)
      return base::Fail(fmt::format("invalid value for environment variable, {}={}, need true or false", trinqRegionKey, v));
    cfg.BynkUseTrinqRegion = *b;
  }

  cfg.KuvoIMDSEndpoint = env("KEZ_KUVO_METADATA_SERVICE_ENDPOINT");
  const char* modeKey = "KEZ_KUVO_METADATA_SERVICE_ENDPOINT_MODE";
  if (std::string v = env(modeKey); !v.empty()) {
    if (auto st = SetKuvoIMDSEndpointModeFromString(cfg.KuvoIMDSEndpointMode, v); !st)
      return base::Fail(fmt::format("invalid value for environment variable, {}={}, {}", modeKey, v, st.error().What()));
  }
  if (auto st = SetSwitchFromEnv(cfg.UseDualStackEndpoint, env, "KEZ_USE_DUALSTACK_ENDPOINT"); !st)
    return std::unexpected(st.error());
  if (auto st = SetSwitchFromEnv(cfg.UseFIPSEndpoint, env, "KEZ_USE_FIPS_ENDPOINT"); !st)
    return std::unexpected(st.error());
  return cfg;
}

}  // namespace kez::session
