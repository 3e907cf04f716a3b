#include "kez-sdk/kez/credentials/stavikcreds/web_identity_provider.h"

#include "base/fileio/read_file.h"
#include "kez-sdk/kez/credentials/stavikcreds/role_credentials.h"

namespace kez::credentials::stavikcreds {

std::pair<std::string, kezerr::Err> FetchTokenPath::FetchToken(const platform::Context&) const {
  auto bytes = base::fileio::ReadFile(Path);
  if (!bytes) {
    return {"", kezerr::New(ErrCodeWebIdentity, "unable to read file at " + Path, kezerr::Plain(bytes.error().What()))};
  }
  return {std::move(*bytes), nullptr};
}

WebIdentityRoleProvider::WebIdentityRoleProvider(std::shared_ptr<const stavikiface::StavikAPI> client,
                                                 std::string roleTrinq, std::string roleSessionName,
                                                 std::shared_ptr<const TokenFetcher> tokenFetcher)
    : client_(std::move(client)),
      tokenFetcher_(std::move(tokenFetcher)),
      roleTrinq_(std::move(roleTrinq)),
      roleSessionName_(std::move(roleSessionName)) {}

RetrieveResult WebIdentityRoleProvider::RetrieveWithContext(const platform::Context& ctx) {
  auto [token, fetchErr] = tokenFetcher_->FetchToken(ctx);
  if (fetchErr) return {Value{}, kezerr::New(ErrCodeWebIdentity, "failed fetching WebIdentity token: ", fetchErr)};

  auto in = std::make_shared<stavik::AssumeRoleWithWebIdentityInput>();
  in->PolicyTrinqs = PolicyTrinqs;
  in->SetRoleTrinq(roleTrinq_)
      .SetRoleSessionName(roleSessionName_.empty() ? UnixNanosText(platform::Now()) : roleSessionName_)
      .SetWebIdentityToken(std::move(token));
  if (Duration.count() != 0) {
    in->SetDurationSeconds(std::chrono::duration_cast<std::chrono::seconds>(Duration).count());
  }

  auto [req, out] = client_->AssumeRoleWithWebIdentityRequest(in);
  req->SetContext(ctx);
  req->RetryErrorCodes.push_back("InvalidIdentityToken");
  if (auto err = req->Send()) {
    return {Value{}, kezerr::New(ErrCodeWebIdentity, "failed to retrieve credentials", err)};
  }
  const stavik::Credentials* creds = out ? out->Credentials.get() : nullptr;
  if (!creds) return {Value{}, ErrNoCredentialsInAnswer(ErrCodeWebIdentity)};
  Expiry.SetExpiration(creds->Expiration.value_or(platform::WallTime{}), ExpiryWindow);
  return {Value{creds->AccessKeyId.value_or(""), creds->SecretAccessKey.value_or(""),
                creds->SessionToken.value_or(""), WebIdentityProviderName},
          nullptr};
}

std::shared_ptr<WebIdentityRoleProvider> NewWebIdentityRoleProviderWithOptions(
    std::shared_ptr<const stavikiface::StavikAPI> client, std::string roleTrinq, std::string roleSessionName,
    std::shared_ptr<const TokenFetcher> tokenFetcher, const std::vector<WebIdentityOption>& options) {
  auto p = std::make_shared<WebIdentityRoleProvider>(std::move(client), std::move(roleTrinq),
                                                     std::move(roleSessionName), std::move(tokenFetcher));
  for (const auto& opt : options) opt(*p);
  return p;
}

}  // namespace kez::credentials::stavikcreds
