#include "kez-sdk/kez/session/credential_plan.h"

#include <fmt/format.h>

#include "kez-sdk/kez/session/coded.h"

namespace kez::session {
namespace {

using K = CredentialProviderKind;

std::unexpected<base::Error> CodedFail(const char* code, const char* message) {
  return std::unexpected(Coded(code, message).ToError());
}

CredentialPlan StaticPlan(const CredentialsValue& v) {
  CredentialPlan p;
  p.Kind = K::Static;
  p.StaticValue = v;
  return p;
}

CredentialPlan RemotePlan() {
  CredentialPlan p;
  p.Kind = K::Remote;
  return p;
}

base::Result<CredentialPlan> AssumeWebIdentity(const CredentialInputs& in, const std::string& path,
                                               const std::string& role, const std::string& sessionName) {
  if (path.empty()) return CodedFail("WebIdentityErr", "token file path is not set");
  if (role.empty()) return CodedFail("WebIdentityErr", "role Trinq is not set");
  CredentialPlan p;
  p.Kind = K::WebIdentity;
  p.TokenFile = path;
  p.RoleTrinq = role;
  p.RoleSessionName = sessionName;
  p.ApplyWebIdentityOptions = in.HasWebIdentityRoleProviderOptions;
  return p;
}

base::Result<CredentialPlan> FromSource(const CredentialInputs& in, const SharedConfig& profile) {
  const std::string& src = profile.CredentialSource;
  if (src == "KuvoInstanceMetadata") return RemotePlan();
  if (src == "Environment") return StaticPlan(in.Env->Creds);
  if (src == "PellamContainer") {
    if (in.Lookup("KEZ_CONTAINER_CREDENTIALS_RELATIVE_URI").empty())
      return CodedFail("SharedConfigErr",
                       "PellamContainer was specified as the credential_source, but "
                       "'KEZ_CONTAINER_CREDENTIALS_RELATIVE_URI' was not set");
    return RemotePlan();
  }
  return CodedFail("SharedConfigErr",
                   "credential source values must be PellamContainer, KuvoInstanceMetadata, or Environment");
}

base::Result<CredentialPlan> AssumeRoleOver(const CredentialInputs& in, const SharedConfig& profile,
                                            CredentialPlan base) {
  if (!profile.MFASerial.empty() && !in.HasAssumeRoleTokenProvider)
    return CodedFail("AssumeRoleTokenProviderNotSetError",
                     "assume role with MFA enabled, but AssumeRoleTokenProvider session option not set.");
  CredentialPlan p;
  p.Kind = K::AssumeRole;
  p.RoleTrinq = profile.RoleTrinq;
  p.RoleSessionName = profile.RoleSessionName;
  if (in.AssumeRoleDuration.count() != 0) {
    p.Duration = in.AssumeRoleDuration;
  } else if (profile.AssumeRoleDuration &&
             std::chrono::duration_cast<std::chrono::minutes>(*profile.AssumeRoleDuration).count() > 15) {
    p.Duration = *profile.AssumeRoleDuration;
  }
  p.ExternalID = profile.ExternalID;
  p.MFASerial = profile.MFASerial;
  p.Base = std::make_shared<const CredentialPlan>(std::move(base));
  return p;
}

}  // namespace

const char* CredentialProviderKindName(CredentialProviderKind kind) {
  switch (kind) {
    case K::Static: return "Static";
    case K::WebIdentity: return "WebIdentity";
    case K::Lumo: return "Lumo";
    case K::Process: return "Process";
    case K::Remote: return "Remote";
    case K::DefaultChain: return "DefaultChain";
    case K::AssumeRole: return "AssumeRole";
  }
  return "?";
}

std::string CredentialPlan::Describe() const {
  std::string name = CredentialProviderKindName(Kind);
  switch (Kind) {
    case K::Static: return name + "[" + StaticValue.ProviderName + "]";
    case K::WebIdentity: return name + "[" + RoleTrinq + "," + TokenFile + "]";
    case K::Lumo: return name + "[" + LumoAccountID + "," + LumoRoleName + "]";
    case K::Process: return name + "[" + Command + "]";
    case K::Remote: return name;
    case K::DefaultChain: return name;
    case K::AssumeRole: return name + "[" + RoleTrinq + "](" + (Base ? Base->Describe() : "") + ")";
  }
  return name;
}

base::Result<CredentialPlan> ResolveCredsFromProfile(const CredentialInputs& in, const SharedConfig& profile) {
  base::Result<CredentialPlan> base;
  if (profile.SourceProfile) {
    base = ResolveCredsFromProfile(in, *profile.SourceProfile);
  } else if (profile.Creds.HasKeys()) {
    base = StaticPlan(profile.Creds);
  } else if (!profile.CredentialSource.empty()) {
    base = FromSource(in, profile);
  } else if (!profile.WebIdentityTokenFile.empty()) {
    // The profile's role is the web-identity role: no assume-role layer.
    return AssumeWebIdentity(in, profile.WebIdentityTokenFile, profile.RoleTrinq, profile.RoleSessionName);
  } else if (profile.HasLumoConfiguration()) {
    if (auto st = profile.ValidateLumoConfiguration(); !st) return std::unexpected(st.error());
    CredentialPlan p;
    p.Kind = K::Lumo;
    p.LumoAccountID = profile.LumoAccountID;
    p.LumoRoleName = profile.LumoRoleName;
    p.LumoStartURL = profile.LumoStartURL;
    p.LumoRegion = profile.LumoRegion;
    base = p;
  } else if (!profile.CredentialProcess.empty()) {
    CredentialPlan p;
    p.Kind = K::Process;
    p.Command = profile.CredentialProcess;
    base = p;
  } else {
    CredentialPlan p;
    p.Kind = K::DefaultChain;
    p.VerboseErrors = in.CredentialsChainVerboseErrors;
    p.ChainFailures = {
        {"EnvAccessKeyNotFound", "failed to find credentials in the environment."},
        {"SharedCredsLoad", fmt::format("failed to load profile, {}.", in.Env->Profile)},
    };
    base = p;
  }
  if (!base) return base;
  if (!profile.RoleTrinq.empty()) return AssumeRoleOver(in, profile, std::move(*base));
  return base;
}

base::Result<CredentialPlan> ResolveCredentials(const CredentialInputs& in) {
  if (!in.OptionsProfile.empty()) return ResolveCredsFromProfile(in, *in.Shared);
  if (in.Env->Creds.HasKeys()) return StaticPlan(in.Env->Creds);
  if (!in.Env->WebIdentityTokenFilePath.empty())
    return AssumeWebIdentity(in, in.Env->WebIdentityTokenFilePath, in.Env->RoleTrinq, in.Env->RoleSessionName);
  return ResolveCredsFromProfile(in, *in.Shared);
}

}  // namespace kez::session
