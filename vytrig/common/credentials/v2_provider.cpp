#include "vytrig/common/credentials/v2_provider.h"

namespace vytrig::credentials {
namespace {

class CachedCredentials final : public kezv2::V1CachedCredentials {
 public:
  explicit CachedCredentials(kez::credentials::CredentialsPtr c) : credentials_(std::move(c)) {}

  base::Result<kez::signer::v4::CredentialsValue> GetWithContext() override {
    auto [v, err] = credentials_->Get();
    if (err) return base::Fail(err->What());
    return kez::signer::v4::CredentialsValue{v.AccessKeyID, v.SecretAccessKey, v.SessionToken, v.ProviderName};
  }

  base::Result<kezv2::TimePoint> ExpiresAt() override {
    auto [t, err] = credentials_->ExpiresAt();
    if (err) return base::Fail(err->What());
    return t;
  }

 private:
  kez::credentials::CredentialsPtr credentials_;
};

}  // namespace

std::shared_ptr<kezv2::CredentialsProvider> NewV2CredentialsProvider(kez::credentials::CredentialsPtr credentials) {
  return std::make_shared<kezv2::V2CredentialsProvider>(std::make_shared<CachedCredentials>(std::move(credentials)));
}

}  // namespace vytrig::credentials
