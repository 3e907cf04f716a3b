// ChainProvider asks a list of providers in order and keeps the first that
// answers; ErrorProvider only ever answers its error. Like every provider
// they are called by their Credentials cache only, one call at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kez-sdk/kez/credentials/provider.h"

namespace kez::credentials {

// "NoCredentialProviders" with the pointer to verbose messaging.
kezerr::Err ErrNoValidProvidersFoundInChain();

class ChainProvider final : public Provider {
 public:
  std::vector<std::shared_ptr<Provider>> Providers;
  bool VerboseErrors = false;

  ChainProvider() = default;
  ChainProvider(std::vector<std::shared_ptr<Provider>> providers, bool verbose)
      : Providers(std::move(providers)), VerboseErrors(verbose) {}

  RetrieveResult Retrieve() override;
  // The answering provider's verdict; expired while none has answered.
  bool IsExpired() override { return curr_ == nullptr || curr_->IsExpired(); }

 private:
  Provider* curr_ = nullptr;
};

class ErrorProvider final : public Provider {
 public:
  ErrorProvider(kezerr::Err err, std::string provider_name)
      : Err(std::move(err)), ProviderName(std::move(provider_name)) {}
  kezerr::Err Err;
  std::string ProviderName;

  RetrieveResult Retrieve() override { return {Value{"", "", "", ProviderName}, Err}; }
  bool IsExpired() override { return false; }
};

}  // namespace kez::credentials
