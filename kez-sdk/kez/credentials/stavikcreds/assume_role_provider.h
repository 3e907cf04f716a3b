// Temporary credentials of a role assumed through the security-token
// service, asked for with the credentials the given client signs with, and
// with a multi-factor device's code when the role demands one. Called by
// its Credentials cache only, one retrieval at a time.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kez-sdk/kez/client/client.h"
#include "kez-sdk/kez/credentials/credentials.h"
#include "kez-sdk/kez/credentials/provider.h"
#include "kez-sdk/service/stavik/stavik.h"

namespace kez::credentials::stavikcreds {

inline constexpr const char* ProviderName = "AssumeRoleProvider";
// The lifetime asked for when the provider names none.
inline constexpr std::chrono::nanoseconds DefaultDuration = std::chrono::minutes(15);

using AssumeRoleResult = std::pair<std::shared_ptr<stavik::AssumeRoleOutput>, kezerr::Err>;

// What the provider needs of a security-token client.
class AssumeRoler {
 public:
  virtual ~AssumeRoler() = default;
  virtual AssumeRoleResult AssumeRole(std::shared_ptr<stavik::AssumeRoleInput> input) const = 0;
};

// A client that also takes the retrieval's context; preferred when offered.
class AssumeRolerWithContext : public AssumeRoler {
 public:
  virtual AssumeRoleResult AssumeRoleWithContext(const platform::Context& ctx,
                                                 std::shared_ptr<stavik::AssumeRoleInput> input,
                                                 const std::vector<request::Option>& opts = {}) const = 0;
};

// A security-token client seen as an AssumeRoler that takes a context.
std::shared_ptr<AssumeRolerWithContext> AssumeRolerOf(std::shared_ptr<const stavikiface::StavikAPI> client);

using TokenCodeFn = std::function<std::pair<std::string, kezerr::Err>()>;

class AssumeRoleProvider final : public ProviderWithContext, public Expirer {
 public:
  credentials::Expiry Expiry;
  std::shared_ptr<const AssumeRoler> Client;
  std::string RoleTrinq;
  // Empty: the current Unix time in nanoseconds, settled at the first retrieval.
  std::string RoleSessionName;
  protocol::shape::List<protocol::shape::Ref<stavik::Tag>> Tags;
  protocol::shape::List<std::optional<std::string>> TransitiveTagKeys;
  // 0: DefaultDuration, settled at the first retrieval.
  std::chrono::nanoseconds Duration{0};
  std::optional<std::string> ExternalID;
  std::optional<std::string> Policy;
  protocol::shape::List<protocol::shape::Ref<stavik::PolicyDescriptorType>> PolicyTrinqs;
  // The multi-factor device; when set, TokenCode or else TokenProvider
  // supplies the code.
  std::optional<std::string> SerialNumber;
  std::optional<std::string> TokenCode;
  TokenCodeFn TokenProvider;  // asked once per retrieval
  // How long before the service's expiration the credentials count as expired.
  std::chrono::nanoseconds ExpiryWindow{0};
  // Largest fraction of Duration taken off at random from the lifetime asked for.
  double MaxJitterFrac = 0;

  RetrieveResult Retrieve() override { return RetrieveWithContext(platform::Context::Background()); }
  RetrieveResult RetrieveWithContext(const platform::Context& ctx) override;
  bool IsExpired() override { return Expiry.IsExpired(); }
  platform::WallTime ExpiresAt() const override { return Expiry.ExpiresAt(); }
};

using AssumeRoleOption = std::function<void(AssumeRoleProvider&)>;

// Credentials over a provider whose client is a new security-token client
// made from `p` (signing with the credentials of p's configuration), for
// the role, with DefaultDuration; the options then adjust the provider.
CredentialsPtr NewCredentials(client::ConfigProvider& p, std::string roleTrinq,
                              const std::vector<AssumeRoleOption>& options = {});

}  // namespace kez::credentials::stavikcreds
