// Credentials fetched with one GET from a credentials endpoint (the
// container's credentials service) that answers a JSON document with keys,
// a session token and an optional expiration. Called by its Credentials
// cache only, one retrieval at a time.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kez-sdk/kez/client/client.h"
#include "kez-sdk/kez/credentials/provider.h"

namespace kez::credentials::endpointcreds {

inline constexpr const char* ProviderName = "CredentialsEndpointProvider";

class Provider final : public ProviderWithContext, public Expirer {
 public:
  credentials::Expiry Expiry;
  std::shared_ptr<client::Client> Client;
  // How long before the endpoint's expiration the credentials count as
  // expired.
  std::chrono::nanoseconds ExpiryWindow{0};
  // Sent unchanged as the "Authorization" header when not empty.
  std::string AuthorizationToken;

  RetrieveResult Retrieve() override { return RetrieveWithContext(platform::Context::Background()); }
  RetrieveResult RetrieveWithContext(const platform::Context& ctx) override;
  // A provider that once got credentials without an expiration keeps them.
  bool IsExpired() override { return !staticCreds_ && Expiry.IsExpired(); }
  platform::WallTime ExpiresAt() const override { return Expiry.ExpiresAt(); }

 private:
  bool staticCreds_ = false;
};

// A provider for `endpoint`, over a client made from the configuration and
// handlers; the options run on it last. Nothing is fetched here.
std::shared_ptr<Provider> NewProviderClient(kez::Config cfg, const request::Handlers& handlers,
                                            const std::string& endpoint,
                                            const std::vector<std::function<void(Provider&)>>& options = {});

}  // namespace kez::credentials::endpointcreds
