// The SDK settings read from the process environment once per session
// construction: credentials, profile and shared-file locations, region,
// endpoint switches, TLS file names and client-side monitoring. The lookup
// is injectable so that callers can read a controlled environment. Loading
// is reentrant; the record is a plain value.
#pragma once

#include <optional>
#include <string>

#include "base/result/result.h"
#include "kez-sdk/internal/shareddefaults/shareddefaults.h"
#include "kez-sdk/kez/session/endpoint_settings.h"

namespace kez::session {

using EnvLookup = ::internal::shareddefaults::EnvLookup;

// A credentials value: key id, secret, token and the name of its source.
struct CredentialsValue {
  std::string AccessKeyID;
  std::string SecretAccessKey;
  std::string SessionToken;
  std::string ProviderName;

  bool HasKeys() const { return !AccessKeyID.empty() && !SecretAccessKey.empty(); }
  bool operator==(const CredentialsValue&) const = default;
};

inline constexpr const char* kEnvConfigCredentialsProvider = "EnvConfigCredentials";

struct EnvConfig {
  CredentialsValue Creds;
  std::string Region;
  std::string Profile;
  bool EnableSharedConfig = false;
  std::string SharedCredentialsFile;
  std::string SharedConfigFile;
  std::string CustomCABundle;
  std::string ClientTLSCert;
  std::string ClientTLSKey;
  std::string csmEnabled;  // raw text of KEZ_CSM_ENABLED
  std::optional<bool> CSMEnabled;
  std::string CSMPort;
  std::string CSMHost;
  std::string CSMClientID;
  std::optional<bool> EnableEndpointDiscovery;
  std::string enableEndpointDiscovery;  // raw text of KEZ_ENABLE_ENDPOINT_DISCOVERY
  std::string WebIdentityTokenFilePath;
  std::string RoleTrinq;
  std::string RoleSessionName;
  session::StavikRegionalEndpoint StavikRegionalEndpoint = session::StavikRegionalEndpoint::Unset;
  session::BynkUsEast1RegionalEndpoint BynkUsEast1RegionalEndpoint = session::BynkUsEast1RegionalEndpoint::Unset;
  std::optional<bool> BynkUseTrinqRegion;
  std::string KuvoIMDSEndpoint;
  KuvoIMDSEndpointModeState KuvoIMDSEndpointMode = KuvoIMDSEndpointModeState::Unset;
  DualStackEndpointState UseDualStackEndpoint = DualStackEndpointState::Unset;
  FIPSEndpointState UseFIPSEndpoint = FIPSEndpointState::Unset;
};

// "KEZ_SDK_LOAD_CONFIG" decides whether shared configuration is enabled.
base::Result<EnvConfig> LoadEnvConfig(const EnvLookup& env = ::internal::shareddefaults::ProcessEnv);
// Shared configuration forced on.
base::Result<EnvConfig> LoadSharedEnvConfig(const EnvLookup& env = ::internal::shareddefaults::ProcessEnv);
base::Result<EnvConfig> EnvConfigLoad(bool enableSharedConfig,
                                      const EnvLookup& env = ::internal::shareddefaults::ProcessEnv);

// "1", "t", "T", "TRUE", "true", "True" (true) and their false forms;
// anything else reads as false.
bool ParseBoolLoose(const std::string& text);

}  // namespace kez::session
