// Credential values and the provider interface every credential source
// implements, with the expiry helper of refreshing providers. A provider is
// only called by its Credentials cache, one call at a time.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "kez-sdk/kez/kezerr/kezerr.h"
#include "kez-sdk/kez/platform/clock.h"
#include "kez-sdk/kez/platform/context.h"

namespace kez::credentials {

struct Value {
  std::string AccessKeyID;
  std::string SecretAccessKey;
  std::string SessionToken;  // empty: no security token is sent
  std::string ProviderName;

  bool HasKeys() const { return !AccessKeyID.empty() && !SecretAccessKey.empty(); }
  bool Empty() const { return AccessKeyID.empty() && SecretAccessKey.empty() && SessionToken.empty() && ProviderName.empty(); }
};

using RetrieveResult = std::pair<Value, kezerr::Err>;

class Provider {
 public:
  virtual ~Provider() = default;
  virtual bool IsExpired() = 0;
  virtual RetrieveResult Retrieve() = 0;
};

// A provider that can honour a request context; preferred by the cache.
class ProviderWithContext : public virtual Provider {
 public:
  virtual RetrieveResult RetrieveWithContext(const platform::Context& ctx) = 0;
};

class Expirer {
 public:
  virtual ~Expirer() = default;
  virtual platform::WallTime ExpiresAt() const = 0;
};

// Embedded by expiring providers. A zero record counts as expired.
struct Expiry {
  platform::WallTime expiration{};
  std::function<platform::WallTime()> CurrentTime;  // the SDK clock when empty

  // Stores the time, moved earlier by window when the window is positive.
  void SetExpiration(platform::WallTime t, std::chrono::nanoseconds window) {
    expiration = window > std::chrono::nanoseconds::zero()
                     ? t - std::chrono::duration_cast<platform::WallTime::duration>(window)
                     : t;
  }
  bool IsExpired() const { return expiration < (CurrentTime ? CurrentTime() : platform::Now()); }
  platform::WallTime ExpiresAt() const { return expiration; }
};

}  // namespace kez::credentials
