#include "kez-sdk/kez/credentials/chain_provider.h"

namespace kez::credentials {

kezerr::Err ErrNoValidProvidersFoundInChain() {
  static const kezerr::Err e =
      kezerr::New("NoCredentialProviders",
                  "no valid providers in chain. Deprecated.\n\tFor verbose messaging see "
                  "kez.Config.CredentialsChainVerboseErrors",
                  nullptr);
  return e;
}

RetrieveResult ChainProvider::Retrieve() {
  std::vector<kezerr::Err> errs;
  for (const auto& p : Providers) {
    auto [v, err] = p->Retrieve();
    if (!err) {
      curr_ = p.get();
      return {v, nullptr};
    }
    errs.push_back(err);
  }
  curr_ = nullptr;
  if (VerboseErrors) return {Value{}, kezerr::NewBatchError("NoCredentialProviders", "no valid providers in chain", errs)};
  return {Value{}, ErrNoValidProvidersFoundInChain()};
}

}  // namespace kez::credentials
