// The providers of fixed keys: StaticProvider holds one Value, EnvProvider
// reads the keys from the environment. Called by their cache only.
#pragma once

#include "kez-sdk/kez/credentials/credentials.h"
#include "kez-sdk/kez/credentials/provider.h"

namespace kez::credentials {

inline constexpr const char* kStaticProviderName = "StaticProvider";
inline constexpr const char* kEnvProviderName = "EnvProvider";

// "EmptyStaticCreds", "EnvAccessKeyNotFound", "EnvSecretNotFound".
kezerr::Err ErrStaticCredentialsEmpty();
kezerr::Err ErrAccessKeyIDNotFound();
kezerr::Err ErrSecretAccessKeyNotFound();

class StaticProvider final : public Provider {
 public:
  explicit StaticProvider(Value v) : value_(std::move(v)) {}
  RetrieveResult Retrieve() override;
  bool IsExpired() override { return false; }

 private:
  Value value_;
};

class EnvProvider final : public Provider {
 public:
  RetrieveResult Retrieve() override;
  bool IsExpired() override { return !retrieved_; }

 private:
  bool retrieved_ = false;
};

CredentialsPtr NewStaticCredentials(std::string id, std::string secret, std::string token);
CredentialsPtr NewStaticCredentialsFromCreds(Value v);
CredentialsPtr NewEnvCredentials();

}  // namespace kez::credentials
