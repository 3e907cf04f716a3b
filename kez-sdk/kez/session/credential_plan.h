// Where a session's credentials will come from: the provider chosen for the
// combination of caller options, environment and shared profile, with the
// inputs that provider needs. Nothing is fetched here; the plan is a plain
// value that the credentials layer turns into providers. Thread-safe.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result/result.h"
#include "kez-sdk/kez/session/env_config.h"
#include "kez-sdk/kez/session/shared_config.h"

namespace kez::session {

enum class CredentialProviderKind {
  Static,        // fixed keys (environment, profile, or credential_source Environment)
  WebIdentity,   // web-identity role with a token file
  Lumo,          // single sign-on profile
  Process,       // external credential command
  Remote,        // container endpoint or instance role, chosen when retrieving
  DefaultChain,  // two fixed failures, then the remote provider
  AssumeRole,    // role assumed with the credentials of `Base`
};
const char* CredentialProviderKindName(CredentialProviderKind kind);

// A chain entry that always fails with this coded error.
struct FailingProvider {
  std::string Code;
  std::string Message;
};

struct CredentialPlan {
  CredentialProviderKind Kind = CredentialProviderKind::Static;

  // Static: the keys and the provider name they carry (may be empty keys for
  // credential_source Environment; retrieval then fails).
  CredentialsValue StaticValue;

  // WebIdentity and AssumeRole.
  std::string RoleTrinq;
  std::string RoleSessionName;  // empty: the provider picks one
  // WebIdentity.
  std::string TokenFile;
  bool ApplyWebIdentityOptions = false;  // the caller's provider-options function applies

  // Lumo (the provider's client uses `LumoRegion` as its region).
  std::string LumoAccountID;
  std::string LumoRoleName;
  std::string LumoStartURL;
  std::string LumoRegion;

  // Process.
  std::string Command;

  // DefaultChain: these fail first, then a Remote provider is asked.
  std::vector<FailingProvider> ChainFailures;
  bool VerboseErrors = false;

  // AssumeRole.
  std::optional<std::chrono::nanoseconds> Duration;  // absent: the provider's default (15 minutes)
  std::string ExternalID;
  std::string MFASerial;  // non-empty: the caller's token provider supplies codes
  std::shared_ptr<const CredentialPlan> Base;

  // e.g. "AssumeRole[roleA](Static[SharedConfigCredentials: /p])".
  std::string Describe() const;
};

// What credential resolution needs from the session being built.
struct CredentialInputs {
  std::string OptionsProfile;  // non-empty: the profile branch is forced
  // The environment record with the options' profile already applied.
  const EnvConfig* Env = nullptr;
  const SharedConfig* Shared = nullptr;
  bool CredentialsChainVerboseErrors = false;
  bool HasAssumeRoleTokenProvider = false;
  std::chrono::nanoseconds AssumeRoleDuration{0};
  bool HasWebIdentityRoleProviderOptions = false;
  // Read for credential_source PellamContainer.
  EnvLookup Lookup = ::internal::shareddefaults::ProcessEnv;
};

// Decides the provider. Errors are configuration errors (missing role for a
// token file, bad credential_source, MFA without a token provider, Lumo
// settings incomplete).
base::Result<CredentialPlan> ResolveCredentials(const CredentialInputs& in);
base::Result<CredentialPlan> ResolveCredsFromProfile(const CredentialInputs& in, const SharedConfig& profile);

}  // namespace kez::session
