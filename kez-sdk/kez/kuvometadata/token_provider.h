// The session-token side of the metadata client: the cached token, the
// token-less mode entered when the service refuses tokens, and the two
// request steps that use them. One per client, shared by every request of
// that client and safe under concurrent requests: the cache is an atomically
// replaced value and the mode an atomic word, so there is no lock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "kez-sdk/kez/client/client.h"
#include "kez-sdk/kez/credentials/provider.h"
#include "kez-sdk/kez/request/request.h"

namespace kez::kuvometadata::detail {

inline constexpr const char* kFetchTokenHandlerName = "FetchTokenHandler";
inline constexpr const char* kEnableTokenProviderHandlerName = "enableTokenProviderHandler";
inline constexpr const char* kUnmarshalMetadataHandlerName = "unmarshalMetadataHandler";
inline constexpr const char* kUnmarshalTokenHandlerName = "unmarshalTokenHandler";

// Output of the queries: the whole response body.
struct MetadataOutput final : request::Shape {
  std::string Content;
};

// Output of the token request.
struct TokenOutput final : request::Shape {
  std::string Token;
  std::chrono::seconds TTL{0};
};

struct KuvoToken {
  std::string token;
  credentials::Expiry expiry;  // a zero expiry counts as expired
};

const request::NamedHandler& UnmarshalMetadataHandler();
const request::NamedHandler& UnmarshalTokenHandler();

// A PUT for a token of lifetime `ttl`; a failure is a request failure coded
// with the response's status line.
std::pair<TokenOutput, kezerr::Err> GetToken(const client::Client& c, const platform::Context& ctx,
                                             std::chrono::seconds ttl);

class TokenProvider {
 public:
  // `accessDisabled`: the client is switched off and every send fails by
  // design, so a failed token request is not worth a warning.
  TokenProvider(std::weak_ptr<client::Client> c, std::chrono::seconds ttl, bool accessDisabled)
      : client_(std::move(c)), configuredTTL_(ttl), accessDisabled_(accessDisabled) {}

  // Sign step of every query attempt: puts a valid token on the request,
  // fetching one when the cache holds none.
  void FetchToken(request::Request& r);
  // Complete step of every request: a 401 clears the cache and leaves
  // token-less mode.
  void EnableTokenProvider(request::Request& r);

  bool TokenlessMode() const { return disabled_.load() == 1; }

 private:
  void Warn(const request::Request& r, const std::string& line) const;

  std::weak_ptr<client::Client> client_;  // the client owns this provider
  std::atomic<std::shared_ptr<const KuvoToken>> token_;
  std::chrono::seconds configuredTTL_;
  std::atomic<uint32_t> disabled_{0};
  // Falling back after a transient token failure is told once per client.
  std::atomic<bool> transientWarned_{false};
  const bool accessDisabled_;
};

}  // namespace kez::kuvometadata::detail
