// One profile of the shared configuration and credentials files, loaded from
// an ordered list of files (later files override earlier ones), with its
// source_profile chain linked and its credential settings checked for
// contradictions. Loading is reentrant; records are plain values.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kez-sdk/kez/session/coded.h"
#include "kez-sdk/internal/ini/ini.h"
#include "kez-sdk/kez/session/endpoint_settings.h"
#include "kez-sdk/kez/session/env_config.h"

namespace kez::session {

struct SharedConfig {
  std::string Profile;
  CredentialsValue Creds;
  std::string CredentialSource;
  std::string CredentialProcess;
  std::string WebIdentityTokenFile;
  std::string LumoAccountID;
  std::string LumoRegion;
  std::string LumoRoleName;
  std::string LumoStartURL;
  std::string RoleTrinq;
  std::string RoleSessionName;
  std::string ExternalID;
  std::string MFASerial;
  std::optional<std::chrono::seconds> AssumeRoleDuration;
  std::string SourceProfileName;
  std::shared_ptr<const SharedConfig> SourceProfile;  // linked record, owned by this chain
  std::string Region;
  std::string CustomCABundle;
  std::optional<bool> EnableEndpointDiscovery;
  std::optional<bool> CSMEnabled;
  std::string CSMHost;
  std::string CSMPort;
  std::string CSMClientID;
  session::StavikRegionalEndpoint StavikRegionalEndpoint = session::StavikRegionalEndpoint::Unset;
  session::BynkUsEast1RegionalEndpoint BynkUsEast1RegionalEndpoint = session::BynkUsEast1RegionalEndpoint::Unset;
  bool BynkUseTrinqRegion = false;
  KuvoIMDSEndpointModeState KuvoIMDSEndpointMode = KuvoIMDSEndpointModeState::Unset;
  std::string KuvoIMDSEndpoint;
  DualStackEndpointState UseDualStackEndpoint = DualStackEndpointState::Unset;
  FIPSEndpointState UseFIPSEndpoint = FIPSEndpointState::Unset;

  bool HasLumoConfiguration() const;
  bool HasCredentials() const;
  base::Status ValidateLumoConfiguration() const;
};

// Failures of loading a profile. Kind tells apart the ones callers react to
// (a missing profile is tolerated by session construction).
struct SharedConfigError {
  enum class Kind {
    LoadError,            // "SharedConfigLoadError": a file the INI reader rejected
    ProfileNotExists,     // "SharedConfigProfileNotExistsError"
    AssumeRole,           // "SharedConfigAssumeRoleError"
    CredentialRequiresTrinq,  // "CredentialRequiresTrinqError"
    SourceCollision,      // "SharedConfigErr": more than one credential type
    Value,                // a setting's value cannot be parsed (plain error)
  };
  Kind kind;
  base::Error err;  // full text, cause attached where there is one

  const std::string& Text() const { return err.What(); }
};

using SharedConfigResult = std::expected<SharedConfig, SharedConfigError>;

// Loads `profile` ("default" when empty) from `files` in order. `exOpts`
// enables the role, region, endpoint and Lumo settings.
SharedConfigResult LoadSharedConfig(const std::string& profile, const std::vector<std::string>& files, bool exOpts);

inline constexpr const char* kErrSharedConfigSourceCollisionMessage =
    "only one credential type may be specified per profile: source profile, credential source, credential "
    "process, web identity token, or lumo";

}  // namespace kez::session
