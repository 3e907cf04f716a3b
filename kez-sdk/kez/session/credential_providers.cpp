#include "kez-sdk/kez/session/credential_providers.h"

#include <memory>
#include <string>
#include <vector>

#include "kez-sdk/kez/credentials/chain_provider.h"
#include "kez-sdk/kez/credentials/lumocreds/provider.h"
#include "kez-sdk/kez/credentials/processcreds/provider.h"
#include "kez-sdk/kez/credentials/static_provider.h"
#include "kez-sdk/kez/credentials/stavikcreds/assume_role_provider.h"
#include "kez-sdk/kez/credentials/stavikcreds/web_identity_provider.h"
#include "kez-sdk/kez/defaults/remote_provider.h"
#include "kez-sdk/kez/session/session.h"

namespace kez::session {
namespace {

namespace stavikcreds = credentials::stavikcreds;

// A session over copies of the configuration and handlers, for one
// provider's client.
std::shared_ptr<Session> SessionRecord(const kez::Config& cfg, const request::Handlers& handlers) {
  return std::make_shared<Session>(std::make_shared<kez::Config>(cfg.Copy()), handlers.Copy(), Options{});
}

credentials::CredentialsPtr WebIdentity(const CredentialPlan& plan, const kez::Config& cfg,
                                        const request::Handlers& handlers, const ProviderHooks& hooks) {
  auto record = SessionRecord(cfg, handlers);
  std::vector<stavikcreds::WebIdentityOption> options;
  if (plan.ApplyWebIdentityOptions && hooks.WebIdentityRoleProviderOptions)
    options.push_back(hooks.WebIdentityRoleProviderOptions);
  return credentials::NewCredentials(stavikcreds::NewWebIdentityRoleProviderWithOptions(
      stavik::Stavik::New(*record), plan.RoleTrinq, plan.RoleSessionName,
      std::make_shared<stavikcreds::FetchTokenPath>(plan.TokenFile), options));
}

credentials::CredentialsPtr Lumo(const CredentialPlan& plan, const kez::Config& cfg,
                                 const request::Handlers& handlers) {
  kez::Config copy = cfg.Copy();
  copy.WithRegion(plan.LumoRegion);
  auto record = SessionRecord(copy, handlers);
  return credentials::lumocreds::NewCredentials(*record, plan.LumoAccountID, plan.LumoRoleName, plan.LumoStartURL);
}

credentials::CredentialsPtr AssumeRole(const CredentialPlan& plan, const kez::Config& cfg,
                                       const request::Handlers& handlers, const ProviderHooks& hooks) {
  kez::Config copy = cfg.Copy();
  // The role is assumed with the base credentials.
  copy.WithCredentials(NewCredentialsFromPlan(*plan.Base, cfg, handlers, hooks));
  auto record = SessionRecord(copy, handlers);
  return stavikcreds::NewCredentials(*record, plan.RoleTrinq, {[&](stavikcreds::AssumeRoleProvider& p) {
    p.RoleSessionName = plan.RoleSessionName;
    if (plan.Duration) p.Duration = *plan.Duration;
    if (!plan.ExternalID.empty()) p.ExternalID = plan.ExternalID;
    if (!plan.MFASerial.empty()) {
      p.SerialNumber = plan.MFASerial;
      p.TokenProvider = hooks.AssumeRoleTokenProvider;
    }
  }});
}

std::shared_ptr<credentials::Provider> ProviderFor(const CredentialPlan& plan, const kez::Config& cfg,
                                                   const request::Handlers& handlers) {
  using K = CredentialProviderKind;
  switch (plan.Kind) {
    case K::Static: {
      const auto& v = plan.StaticValue;
      return std::make_shared<credentials::StaticProvider>(
          credentials::Value{v.AccessKeyID, v.SecretAccessKey, v.SessionToken, v.ProviderName});
    }
    case K::DefaultChain: {
      std::vector<std::shared_ptr<credentials::Provider>> chain;
      for (const auto& f : plan.ChainFailures)
        chain.push_back(std::make_shared<credentials::ErrorProvider>(kezerr::New(f.Code, f.Message, nullptr), ""));
      chain.push_back(defaults::RemoteCredProvider(cfg.Copy(), handlers));
      return std::make_shared<credentials::ChainProvider>(std::move(chain), plan.VerboseErrors);
    }
    case K::Process: return credentials::processcreds::NewProvider(plan.Command);
    case K::Remote: break;
    case K::WebIdentity:
    case K::Lumo:
    case K::AssumeRole: break;  // made over their service clients
  }
  return defaults::RemoteCredProvider(cfg.Copy(), handlers);
}

}  // namespace

credentials::CredentialsPtr NewCredentialsFromPlan(const CredentialPlan& plan, const kez::Config& cfg,
                                                   const request::Handlers& handlers, const ProviderHooks& hooks) {
  using K = CredentialProviderKind;
  switch (plan.Kind) {
    case K::WebIdentity: return WebIdentity(plan, cfg, handlers, hooks);
    case K::Lumo: return Lumo(plan, cfg, handlers);
    case K::AssumeRole: return AssumeRole(plan, cfg, handlers, hooks);
    case K::Static:
    case K::DefaultChain:
    case K::Remote:
    case K::Process: break;
  }
  return credentials::NewCredentials(ProviderFor(plan, cfg, handlers));
}

}  // namespace kez::session
