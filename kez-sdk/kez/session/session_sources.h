// Gathers everything a session is built from, in the fixed precedence
// caller > environment > shared files > defaults: the environment record,
// the selected shared profile, the merged settings, the credential plan, the
// TLS files to read and the client-side monitoring settings. The session
// copies these into its configuration record. Reentrant; plain values.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/result/result.h"
#include "kez-sdk/kez/session/credential_plan.h"
#include "kez-sdk/kez/session/env_config.h"
#include "kez-sdk/kez/session/shared_config.h"

namespace kez::session {

enum class SharedConfigState : int { ByEnvironment = 0, Disabled = 1, Enabled = 2 };

// The settings of the caller's configuration records that take part in the
// merge; absent/Unset means "not set by the caller".
struct CallerSettings {
  std::optional<std::string> Region;
  std::optional<bool> EnableEndpointDiscovery;
  session::StavikRegionalEndpoint StavikRegionalEndpoint = session::StavikRegionalEndpoint::Unset;
  session::BynkUsEast1RegionalEndpoint BynkUsEast1RegionalEndpoint = session::BynkUsEast1RegionalEndpoint::Unset;
  std::optional<bool> BynkUseTrinqRegion;
  DualStackEndpointState UseDualStackEndpoint = DualStackEndpointState::Unset;
  FIPSEndpointState UseFIPSEndpoint = FIPSEndpointState::Unset;
  std::optional<bool> CredentialsChainVerboseErrors;
  bool CredentialsSet = false;  // the caller supplied credentials
};

// The session options that decide where settings come from.
struct SourceOptions {
  CallerSettings Config;
  std::string Profile;
  session::SharedConfigState SharedConfigState = session::SharedConfigState::ByEnvironment;
  std::optional<std::vector<std::string>> SharedConfigFiles;  // present (even empty) replaces the defaults
  bool HasAssumeRoleTokenProvider = false;
  std::chrono::nanoseconds AssumeRoleDuration{0};
  // Streams the caller already supplied win over files named elsewhere.
  bool CustomCABundleGiven = false;
  bool ClientTLSCertGiven = false;
  bool ClientTLSKeyGiven = false;
  std::string KuvoIMDSEndpoint;
  KuvoIMDSEndpointModeState KuvoIMDSEndpointMode = KuvoIMDSEndpointModeState::Unset;
  bool HasWebIdentityRoleProviderOptions = false;
};

// What the merge puts into the session's configuration record.
struct MergedSettings {
  std::string Region;
  std::optional<bool> EnableEndpointDiscovery;
  session::StavikRegionalEndpoint StavikRegionalEndpoint = session::StavikRegionalEndpoint::Legacy;
  session::BynkUsEast1RegionalEndpoint BynkUsEast1RegionalEndpoint = session::BynkUsEast1RegionalEndpoint::Legacy;
  // When either is set the endpoint resolver is wrapped for "kuvometadata".
  std::string KuvoIMDSEndpoint;
  KuvoIMDSEndpointModeState KuvoIMDSEndpointMode = KuvoIMDSEndpointModeState::Unset;
  bool WrapKuvoIMDSResolver = false;
  bool BynkUseTrinqRegion = false;
  DualStackEndpointState UseDualStackEndpoint = DualStackEndpointState::Unset;
  FIPSEndpointState UseFIPSEndpoint = FIPSEndpointState::Unset;
  // Absent when the caller supplied credentials.
  std::optional<CredentialPlan> Credentials;
};

// Files the TLS step opens; empty when not named or a stream was given.
struct TLSFiles {
  std::string CustomCABundle;
  std::string ClientTLSCert;
  std::string ClientTLSKey;
};

struct CSMSettings {
  bool Enabled = false;
  std::string Host;
  std::string Port;
  std::string ClientID;
};

struct SessionSources {
  EnvConfig Env;
  std::vector<std::string> Files;
  SharedConfig Shared;
  MergedSettings Settings;
  TLSFiles TLS;
  CSMSettings CSM;
  // A failure to read the monitoring settings is logged, never fatal:
  // "ERROR: failed to load CSM configuration, <error>".
  std::optional<base::Error> CSMLoadError;
};

// `lookup` is the environment. The caller's region, when absent, is the
// default configuration's "KEZ_REGION".
base::Result<SessionSources> LoadSessionSources(const SourceOptions& options,
                                                const EnvLookup& lookup = ::internal::shareddefaults::ProcessEnv);

// The monitoring settings: the environment's when it set KEZ_CSM_ENABLED,
// else profile "kez_csm" of the files.
base::Result<CSMSettings> LoadCSMConfig(const EnvConfig& env, const std::vector<std::string>& files);

}  // namespace kez::session
