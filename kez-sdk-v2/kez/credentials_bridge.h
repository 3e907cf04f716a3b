// V2CredentialsProvider lets the second-generation signer read the runner's
// cached cloud credentials. It is as thread-safe as the cache behind it (the
// SDK's credentials cache is safe for concurrent use).
#pragma once

#include <memory>

#include "kez-sdk-v2/kez/credentials.h"
#include "kez-sdk/kez/signer/v4/signer.h"

namespace kezv2 {

// The two operations of the SDK's credentials cache the bridge needs. The
// cache's owner implements this over GetWithContext (with a background
// context) and ExpiresAt.
class V1CachedCredentials {
 public:
  virtual ~V1CachedCredentials() = default;
  virtual base::Result<kez::signer::v4::CredentialsValue> GetWithContext() = 0;
  // An error when the provider has no expiry (for example keys from the
  // environment or the shared file).
  virtual base::Result<TimePoint> ExpiresAt() = 0;
};

class V2CredentialsProvider : public CredentialsProvider {
 public:
  explicit V2CredentialsProvider(std::shared_ptr<V1CachedCredentials> v1) : V1Credentials(std::move(v1)) {}
  // The cached value's keys and token, Source empty; CanExpire exactly when
  // ExpiresAt answered without error, Expires its answer.
  base::Result<Credentials> Retrieve() override;

  std::shared_ptr<V1CachedCredentials> V1Credentials;
};

}  // namespace kezv2
