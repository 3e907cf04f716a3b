// Temporary credentials of a role assumed with a web-identity token: the
// token is fetched anew for each retrieval (normally read from a file) and
// exchanged, unsigned, through the security-token service. Called by its
// Credentials cache only, one retrieval at a time.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kez-sdk/kez/credentials/provider.h"
#include "kez-sdk/service/stavik/stavik.h"

namespace kez::credentials::stavikcreds {

inline constexpr const char* WebIdentityProviderName = "WebIdentityCredentials";
inline constexpr const char* ErrCodeWebIdentity = "WebIdentityErr";

class TokenFetcher {
 public:
  virtual ~TokenFetcher() = default;
  virtual std::pair<std::string, kezerr::Err> FetchToken(const platform::Context& ctx) const = 0;
};

// The whole content of the file, read at every call.
class FetchTokenPath final : public TokenFetcher {
 public:
  explicit FetchTokenPath(std::string path) : Path(std::move(path)) {}
  std::pair<std::string, kezerr::Err> FetchToken(const platform::Context& ctx) const override;
  std::string Path;
};

class WebIdentityRoleProvider final : public ProviderWithContext, public Expirer {
 public:
  credentials::Expiry Expiry;
  protocol::shape::List<protocol::shape::Ref<stavik::PolicyDescriptorType>> PolicyTrinqs;
  // 0: no lifetime is asked for and the service's default applies.
  std::chrono::nanoseconds Duration{0};
  std::chrono::nanoseconds ExpiryWindow{0};

  WebIdentityRoleProvider(std::shared_ptr<const stavikiface::StavikAPI> client, std::string roleTrinq,
                          std::string roleSessionName, std::shared_ptr<const TokenFetcher> tokenFetcher);

  RetrieveResult Retrieve() override { return RetrieveWithContext(platform::Context::Background()); }
  RetrieveResult RetrieveWithContext(const platform::Context& ctx) override;
  bool IsExpired() override { return Expiry.IsExpired(); }
  platform::WallTime ExpiresAt() const override { return Expiry.ExpiresAt(); }

 private:
  std::shared_ptr<const stavikiface::StavikAPI> client_;
  std::shared_ptr<const TokenFetcher> tokenFetcher_;
  std::string roleTrinq_;
  std::string roleSessionName_;  // empty: a fresh name per retrieval
};

using WebIdentityOption = std::function<void(WebIdentityRoleProvider&)>;

// The provider with its client, role, session name and token source; the
// options then adjust it, in order.
std::shared_ptr<WebIdentityRoleProvider> NewWebIdentityRoleProviderWithOptions(
    std::shared_ptr<const stavikiface::StavikAPI> client, std::string roleTrinq, std::string roleSessionName,
    std::shared_ptr<const TokenFetcher> tokenFetcher, const std::vector<WebIdentityOption>& options = {});

}  // namespace kez::credentials::stavikcreds
