#include "kez-sdk/kez/credentials/static_provider.h"

#include <cstdlib>

namespace kez::credentials {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

kezerr::Err ErrStaticCredentialsEmpty() {
  static const kezerr::Err e = kezerr::New("EmptyStaticCreds", "static credentials are empty", nullptr);
  return e;
}
kezerr::Err ErrAccessKeyIDNotFound() {
  static const kezerr::Err e =
      kezerr::New("EnvAccessKeyNotFound", "KEZ_ACCESS_KEY_ID or KEZ_ACCESS_KEY not found in environment", nullptr);
  return e;
}
kezerr::Err ErrSecretAccessKeyNotFound() {
  static const kezerr::Err e = kezerr::New(
      "EnvSecretNotFound", "KEZ_SECRET_ACCESS_KEY or KEZ_SECRET_KEY not found in environment", nullptr);
  return e;
}

RetrieveResult StaticProvider::Retrieve() {
  if (value_.AccessKeyID.empty() || value_.SecretAccessKey.empty()) {
    return {Value{"", "", "", kStaticProviderName}, ErrStaticCredentialsEmpty()};
  }
  if (value_.ProviderName.empty()) value_.ProviderName = kStaticProviderName;
  return {value_, nullptr};
}

RetrieveResult EnvProvider::Retrieve() {
  retrieved_ = false;
  std::string id = Env("KEZ_ACCESS_KEY_ID");
  if (id.empty()) id = Env("KEZ_ACCESS_KEY");
  std::string secret = Env("KEZ_SECRET_ACCESS_KEY");
  if (secret.empty()) secret = Env("KEZ_SECRET_KEY");
  if (id.empty()) return {Value{"", "", "", kEnvProviderName}, ErrAccessKeyIDNotFound()};
  if (secret.empty()) return {Value{"", "", "", kEnvProviderName}, ErrSecretAccessKeyNotFound()};
  retrieved_ = true;
  return {Value{id, secret, Env("KEZ_SESSION_TOKEN"), kEnvProviderName}, nullptr};
}

CredentialsPtr NewStaticCredentials(std::string id, std::string secret, std::string token) {
  return NewCredentials(std::make_shared<StaticProvider>(Value{std::move(id), std::move(secret), std::move(token), ""}));
}
CredentialsPtr NewStaticCredentialsFromCreds(Value v) {
  return NewCredentials(std::make_shared<StaticProvider>(std::move(v)));
}
CredentialsPtr NewEnvCredentials() { return NewCredentials(std::make_shared<EnvProvider>()); }

}  // namespace kez::credentials
