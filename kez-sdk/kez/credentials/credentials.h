// The credentials cache: one Value over exactly one Provider, shared by a
// session and every client made from it. The provider is asked only when the
// value is missing or expired, with one retrieval shared by all concurrent
// callers. Every method may be called from any thread.
#pragma once

#include <chrono>
#include <memory>

#include "base/sync/mutex.h"
#include "kez-sdk/internal/sync/singleflight/singleflight.h"
#include "kez-sdk/kez/credentials/provider.h"

namespace kez::credentials {

struct CredentialsOptions {
  // Longest a caller waits for a retrieval, and the deadline of the context
  // the provider gets: a provider that hangs fails the callers waiting on it
  // instead of blocking them for ever.
  std::chrono::nanoseconds RefreshTimeout = std::chrono::minutes(1);
};

class Credentials {
 public:
  explicit Credentials(std::shared_ptr<Provider> provider, CredentialsOptions options = {});
  Credentials(const Credentials&) = delete;
  Credentials& operator=(const Credentials&) = delete;

  // The cached value while valid, else the result of the shared retrieval.
  // The end of ctx gives "RequestCanceled"; a retrieval outlasting
  // RefreshTimeout gives "CredentialsRefreshTimeout".
  RetrieveResult GetWithContext(const platform::Context& ctx);
  RetrieveResult Get() { return GetWithContext(platform::Context::Background()); }
  // Clears the cached value so the next Get retrieves anew.
  void Expire();
  // The cached value is empty or the provider reports it expired (also true
  // when a hung retrieval keeps the value from being checked).
  bool IsExpired();
  // The provider's expiry; "ProviderNotExpirer" when it has none.
  std::pair<platform::WallTime, kezerr::Err> ExpiresAt();

  Provider& GetProvider() { return *provider_; }

 private:
  RetrieveResult SingleRetrieve(const platform::Context& ctx) EXCLUDES(m_);
  bool ValidLocked() REQUIRES_SHARED(m_) { return !creds_.Empty() && !provider_->IsExpired(); }

  std::shared_ptr<Provider> provider_;
  CredentialsOptions options_;
  base::sync::SharedMutex m_;
  Value creds_ GUARDED_BY(m_);
  // Last member: its destructor joins retrieval threads that use the rest.
  internal::sync::singleflight::Group sf_;
};

using CredentialsPtr = std::shared_ptr<Credentials>;

CredentialsPtr NewCredentials(std::shared_ptr<Provider> provider);

// The process-wide sentinel meaning "do not sign"; compared by identity.
const CredentialsPtr& AnonymousCredentials();

}  // namespace kez::credentials
