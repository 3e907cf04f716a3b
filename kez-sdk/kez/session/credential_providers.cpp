#include "kez-sdk/kez/session/credential_providers.h"

#include <memory>
#include <string>
#include <vector>

#include "kez-sdk/kez/credentials/chain_provider.h"
#include "kez-sdk/kez/credentials/processcreds/provider.h"
#include "kez-sdk/kez/credentials/static_provider.h"
#include "kez-sdk/kez/defaults/remote_provider.h"

namespace kez::session {
namespace {

std::shared_ptr<credentials::Provider> Unsupported(const std::string& provider) {
  return std::make_shared<credentials::ErrorProvider>(
      kezerr::New(kErrCodeProviderNotSupported,
                  "the " + provider + " credential provider is not supported in this build", nullptr),
      provider);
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
    case K::Remote: return defaults::RemoteCredProvider(cfg.Copy(), handlers);
    case K::Process: return credentials::processcreds::NewProvider(plan.Command);
    case K::WebIdentity: return Unsupported("web identity");
    case K::Lumo: return Unsupported("single sign-on (Lumo)");
    case K::AssumeRole: return Unsupported("assume role");
  }
  return Unsupported(CredentialProviderKindName(plan.Kind));
}

}  // namespace

credentials::CredentialsPtr NewCredentialsFromPlan(const CredentialPlan& plan, const kez::Config& cfg,
                                                   const request::Handlers& handlers) {
  return credentials::NewCredentials(ProviderFor(plan, cfg, handlers));
}

}  // namespace kez::session
