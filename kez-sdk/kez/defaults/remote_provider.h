// The provider of last resort: the container's credentials endpoint when
// the environment names one (a full URL must point at a loopback host), the
// role of the compute instance otherwise. The environment is read at each
// call and nothing is fetched until the first retrieval. Thread-safe; the
// host lookup may be replaced only during test set-up.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kez-sdk/kez/config.h"
#include "kez-sdk/kez/credentials/provider.h"
#include "kez-sdk/kez/request/handlers.h"

namespace kez::defaults {

inline constexpr const char* kContainerFullURIEnvVar = "KEZ_CONTAINER_CREDENTIALS_FULL_URI";
inline constexpr const char* kContainerRelativeURIEnvVar = "KEZ_CONTAINER_CREDENTIALS_RELATIVE_URI";
inline constexpr const char* kContainerAuthorizationTokenEnvVar = "KEZ_CONTAINER_AUTHORIZATION_TOKEN";

// Credentials of either remote source count as expired this long early.
inline constexpr std::chrono::minutes kRemoteExpiryWindow{5};

// Never fails: a rejected endpoint gives a provider whose every retrieval
// fails with "CredentialsEndpointError" (logged once here when the
// configuration has a logger).
std::shared_ptr<credentials::Provider> RemoteCredProvider(const kez::Config& cfg, const request::Handlers& handlers);

// The addresses a host name resolves to, as text, or the lookup's failure.
using LookupHostFn = std::function<std::pair<std::vector<std::string>, kezerr::Err>(const std::string& host)>;

// Replaces the host lookup of the loopback check until destroyed.
class ScopedLookupHost {
 public:
  explicit ScopedLookupHost(LookupHostFn fn);
  ~ScopedLookupHost();
  ScopedLookupHost(const ScopedLookupHost&) = delete;
  ScopedLookupHost& operator=(const ScopedLookupHost&) = delete;

 private:
  LookupHostFn previous_;
};

// An address literal is judged by itself; a name is loopback when it
// resolves, to at least one address, and only to loopback addresses.
std::pair<bool, kezerr::Err> IsLoopbackHost(const std::string& host);

}  // namespace kez::defaults
