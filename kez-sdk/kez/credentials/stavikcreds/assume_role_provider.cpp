#include "kez-sdk/kez/credentials/stavikcreds/assume_role_provider.h"

#include "kez-sdk/internal/sdkrand/sdkrand.h"
#include "kez-sdk/kez/credentials/stavikcreds/role_credentials.h"

namespace kez::credentials::stavikcreds {
namespace {

class StavikAssumeRoler final : public AssumeRolerWithContext {
 public:
  explicit StavikAssumeRoler(std::shared_ptr<const stavikiface::StavikAPI> c) : c_(std::move(c)) {}
  AssumeRoleResult AssumeRole(std::shared_ptr<stavik::AssumeRoleInput> input) const override {
    return c_->AssumeRole(std::move(input));
  }
  AssumeRoleResult AssumeRoleWithContext(const platform::Context& ctx, std::shared_ptr<stavik::AssumeRoleInput> input,
                                         const std::vector<request::Option>& opts) const override {
    return c_->AssumeRoleWithContext(ctx, std::move(input), opts);
  }

 private:
  std::shared_ptr<const stavikiface::StavikAPI> c_;
};

RetrieveResult Fail(kezerr::Err err) { return {Value{"", "", "", ProviderName}, std::move(err)}; }

}  // namespace

std::shared_ptr<AssumeRolerWithContext> AssumeRolerOf(std::shared_ptr<const stavikiface::StavikAPI> client) {
  return std::make_shared<StavikAssumeRoler>(std::move(client));
}

RetrieveResult AssumeRoleProvider::RetrieveWithContext(const platform::Context& ctx) {
  if (RoleSessionName.empty()) RoleSessionName = UnixNanosText(platform::Now());
  if (Duration.count() == 0) Duration = DefaultDuration;
  const auto jitter = std::chrono::nanoseconds(static_cast<int64_t>(
      internal::sdkrand::SeededRand().Float64() * MaxJitterFrac * static_cast<double>(Duration.count())));

  auto in = std::make_shared<stavik::AssumeRoleInput>();
  in->SetDurationSeconds(std::chrono::duration_cast<std::chrono::seconds>(Duration - jitter).count())
      .SetRoleTrinq(RoleTrinq)
      .SetRoleSessionName(RoleSessionName);
  in->ExternalId = ExternalID;
  in->Tags = Tags;
  in->PolicyTrinqs = PolicyTrinqs;
  in->TransitiveTagKeys = TransitiveTagKeys;
  in->Policy = Policy;
  if (SerialNumber) {
    in->SerialNumber = SerialNumber;
    if (TokenCode) {
      in->TokenCode = TokenCode;
    } else if (!TokenProvider) {
      return Fail(kezerr::New("AssumeRoleTokenNotAvailable",
                              "assume role with MFA enabled, but neither TokenCode nor TokenProvider are set", nullptr));
    } else {
      auto [code, err] = TokenProvider();
      if (err) return Fail(std::move(err));
      in->TokenCode = std::move(code);
    }
  }

  auto [out, err] = [&] {
    if (const auto* c = dynamic_cast<const AssumeRolerWithContext*>(Client.get()))
      return c->AssumeRoleWithContext(ctx, in);
    return Client->AssumeRole(in);
  }();
  if (err) return Fail(std::move(err));
  const stavik::Credentials* creds = out ? out->Credentials.get() : nullptr;
  if (!creds || !creds->AccessKeyId || !creds->SecretAccessKey || !creds->SessionToken || !creds->Expiration) {
    return Fail(ErrNoCredentialsInAnswer("AssumeRoleInvalidResponse"));
  }
  Expiry.SetExpiration(*creds->Expiration, ExpiryWindow);
  return {Value{*creds->AccessKeyId, *creds->SecretAccessKey, *creds->SessionToken, ProviderName}, nullptr};
}

CredentialsPtr NewCredentials(client::ConfigProvider& p, std::string roleTrinq,
                              const std::vector<AssumeRoleOption>& options) {
  auto provider = std::make_shared<AssumeRoleProvider>();
  provider->Client = AssumeRolerOf(stavik::Stavik::New(p));
  provider->RoleTrinq = std::move(roleTrinq);
  provider->Duration = DefaultDuration;
  for (const auto& opt : options) opt(*provider);
  return credentials::NewCredentials(provider);
}

}  // namespace kez::credentials::stavikcreds
