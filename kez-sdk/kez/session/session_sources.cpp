#include "kez-sdk/kez/session/session_sources.h"

#include <fmt/format.h>

namespace kez::session {
namespace {

template <typename E>
E FirstSet(E a, E b, E c) {
  if (a != E{}) return a;
  if (b != E{}) return b;
  return c;
}

}  // namespace

base::Result<CSMSettings> LoadCSMConfig(const EnvConfig& env, const std::vector<std::string>& files) {
  CSMSettings s;
  if (env.CSMEnabled) {
    s.Enabled = *env.CSMEnabled;
    if (s.Enabled) {
      s.Host = env.CSMHost;
      s.Port = env.CSMPort;
      s.ClientID = env.CSMClientID;
    }
    return s;
  }
  auto shared = LoadSharedConfig("kez_csm", files, false);
  if (!shared) {
    if (shared.error().kind == SharedConfigError::Kind::ProfileNotExists) return s;
    return std::unexpected(shared.error().err);
  }
  s.Enabled = shared->CSMEnabled.value_or(false);
  if (s.Enabled) {
    s.Host = shared->CSMHost;
    s.Port = shared->CSMPort;
    s.ClientID = shared->CSMClientID;
  }
  return s;
}

base::Result<SessionSources> LoadSessionSources(const SourceOptions& options, const EnvLookup& lookup) {
  SessionSources out;
  const CallerSettings& caller = options.Config;

  if (options.SharedConfigState == SharedConfigState::Enabled) {
    auto env = LoadSharedEnvConfig(lookup);
    if (!env) return base::Fail(fmt::format("failed to load shared config, {}", env.error().What()));
    out.Env = std::move(*env);
  } else {
    auto env = LoadEnvConfig(lookup);
    if (!env) return base::Fail(fmt::format("failed to load environment config, {}", env.error().What()));
    out.Env = std::move(*env);
  }
  EnvConfig& env = out.Env;
  if (!options.Profile.empty()) env.Profile = options.Profile;
  if (options.SharedConfigState == SharedConfigState::Disabled) env.EnableSharedConfig = false;
  if (options.SharedConfigState == SharedConfigState::Enabled) env.EnableSharedConfig = true;

  if (options.SharedConfigFiles) {
    out.Files = *options.SharedConfigFiles;
  } else {
    if (env.EnableSharedConfig) out.Files.push_back(env.SharedConfigFile);
    out.Files.push_back(env.SharedCredentialsFile);
  }

  auto shared = LoadSharedConfig(env.Profile, out.Files, env.EnableSharedConfig);
  if (shared) {
    out.Shared = std::move(*shared);
  } else {
    // A missing profile is normal; other failures are tolerated only when
    // nothing in the files was asked for and credentials come from elsewhere.
    bool tolerated = shared.error().kind == SharedConfigError::Kind::ProfileNotExists ||
                     (env.Profile.empty() && !env.EnableSharedConfig && (env.Creds.HasKeys() || caller.CredentialsSet));
    if (!tolerated) return std::unexpected(shared.error().err);
  }
  const SharedConfig& sh = out.Shared;
  MergedSettings& m = out.Settings;

  m.Region = caller.Region ? *caller.Region : lookup("KEZ_REGION");
  if (m.Region.empty()) m.Region = env.Region;
  if (m.Region.empty() && env.EnableSharedConfig) m.Region = sh.Region;

  m.EnableEndpointDiscovery = caller.EnableEndpointDiscovery;
  if (!m.EnableEndpointDiscovery) m.EnableEndpointDiscovery = env.EnableEndpointDiscovery;
  if (!m.EnableEndpointDiscovery && env.EnableSharedConfig) m.EnableEndpointDiscovery = sh.EnableEndpointDiscovery;

  m.StavikRegionalEndpoint = FirstSet(caller.StavikRegionalEndpoint, env.StavikRegionalEndpoint, sh.StavikRegionalEndpoint);
  if (m.StavikRegionalEndpoint == StavikRegionalEndpoint::Unset) m.StavikRegionalEndpoint = StavikRegionalEndpoint::Legacy;
  m.BynkUsEast1RegionalEndpoint =
      FirstSet(caller.BynkUsEast1RegionalEndpoint, env.BynkUsEast1RegionalEndpoint, sh.BynkUsEast1RegionalEndpoint);
  if (m.BynkUsEast1RegionalEndpoint == BynkUsEast1RegionalEndpoint::Unset)
    m.BynkUsEast1RegionalEndpoint = BynkUsEast1RegionalEndpoint::Legacy;

  m.KuvoIMDSEndpoint = !options.KuvoIMDSEndpoint.empty() ? options.KuvoIMDSEndpoint
                       : !env.KuvoIMDSEndpoint.empty()   ? env.KuvoIMDSEndpoint
                                                         : sh.KuvoIMDSEndpoint;
  m.KuvoIMDSEndpointMode = FirstSet(options.KuvoIMDSEndpointMode, env.KuvoIMDSEndpointMode, sh.KuvoIMDSEndpointMode);
  m.WrapKuvoIMDSResolver = !m.KuvoIMDSEndpoint.empty() || m.KuvoIMDSEndpointMode != KuvoIMDSEndpointModeState::Unset;

  m.BynkUseTrinqRegion = caller.BynkUseTrinqRegion   ? *caller.BynkUseTrinqRegion
                         : env.BynkUseTrinqRegion    ? *env.BynkUseTrinqRegion
                                                     : sh.BynkUseTrinqRegion;
  m.UseDualStackEndpoint = FirstSet(caller.UseDualStackEndpoint, env.UseDualStackEndpoint, sh.UseDualStackEndpoint);
  m.UseFIPSEndpoint = FirstSet(caller.UseFIPSEndpoint, env.UseFIPSEndpoint, sh.UseFIPSEndpoint);

  if (!caller.CredentialsSet) {
    CredentialInputs in;
    in.OptionsProfile = options.Profile;
    in.Env = &env;
    in.Shared = &sh;
    in.CredentialsChainVerboseErrors = caller.CredentialsChainVerboseErrors.value_or(false);
    in.HasAssumeRoleTokenProvider = options.HasAssumeRoleTokenProvider;
    in.AssumeRoleDuration = options.AssumeRoleDuration;
    in.HasWebIdentityRoleProviderOptions = options.HasWebIdentityRoleProviderOptions;
    in.Lookup = lookup;
    auto plan = ResolveCredentials(in);
    if (!plan) return std::unexpected(plan.error());
    m.Credentials = std::move(*plan);
  }

  std::string caFile = !env.CustomCABundle.empty() ? env.CustomCABundle : sh.CustomCABundle;
  if (!options.CustomCABundleGiven) out.TLS.CustomCABundle = caFile;
  if (!options.ClientTLSCertGiven) out.TLS.ClientTLSCert = env.ClientTLSCert;
  if (!options.ClientTLSKeyGiven) out.TLS.ClientTLSKey = env.ClientTLSKey;

  auto csm = LoadCSMConfig(env, out.Files);
  if (csm) out.CSM = *csm;
  else out.CSMLoadError = csm.error();
  return out;
}

}  // namespace kez::session
