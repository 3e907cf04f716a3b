// Credentials of one account's role through the single-sign-on portal, in
// exchange for the access token that an earlier login left in the user's
// token cache ($HOME/.kez/lumo/cache/<sha1 of the start URL>.json). The
// cache is only read, at every retrieval; nothing of the token is kept.
// Called by its Credentials cache only, one retrieval at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kez-sdk/kez/client/client.h"
#include "kez-sdk/kez/credentials/credentials.h"
#include "kez-sdk/kez/credentials/provider.h"
#include "kez-sdk/service/lumo/lumo.h"

namespace kez::credentials::lumocreds {

inline constexpr const char* ProviderName = "LumoProvider";
inline constexpr const char* ErrCodeInvalidToken = "LumoProviderInvalidToken";

class Provider final : public ProviderWithContext, public Expirer {
 public:
  credentials::Expiry Expiry;
  std::shared_ptr<const lumoiface::LumoAPI> Client;
  std::string AccountID;
  std::string RoleName;
  // Names the cache file, byte for byte as configured.
  std::string StartURL;

  RetrieveResult Retrieve() override { return RetrieveWithContext(platform::Context::Background()); }
  RetrieveResult RetrieveWithContext(const platform::Context& ctx) override;
  bool IsExpired() override { return Expiry.IsExpired(); }
  platform::WallTime ExpiresAt() const override { return Expiry.ExpiresAt(); }
};

using ProviderOption = std::function<void(Provider&)>;

// Over a new portal client made from `p`.
CredentialsPtr NewCredentials(client::ConfigProvider& p, std::string accountID, std::string roleName,
                              std::string startURL, const std::vector<ProviderOption>& options = {});
CredentialsPtr NewCredentialsWithClient(std::shared_ptr<const lumoiface::LumoAPI> client, std::string accountID,
                                        std::string roleName, std::string startURL,
                                        const std::vector<ProviderOption>& options = {});

// The cache folder: "HOME" joined with ".kez/lumo/cache" (relative to the
// working folder when "HOME" is unset or empty).
std::string CacheLocation();
// The SHA-1 of the start URL in lower-case hexadecimal, then ".json".
std::string CacheFileName(const std::string& startURL);

}  // namespace kez::credentials::lumocreds
