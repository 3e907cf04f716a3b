#include "kez-sdk/kez/credentials/lumocreds/provider.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "base/digest/digest.h"
#include "base/fileio/read_file.h"
#include "base/jsonio/json_reader.h"
#include "kez-sdk/kez/credentials/document.h"
#include "kez-sdk/private/protocol/timestamp.h"

namespace kez::credentials::lumocreds {
namespace {

struct Token {
  std::string AccessToken;
  platform::WallTime ExpiresAt{};  // absent: long expired
};

kezerr::Err InvalidToken(kezerr::Err cause) {
  return kezerr::New(ErrCodeInvalidToken, "the Lumo session has expired or is invalid", std::move(cause));
}

// Errors never quote the document: it holds the access token.
std::pair<Token, kezerr::Err> DecodeToken(const std::string& text) {
  Token t;
  auto doc = ParseDocument(text, DocumentExtent::Whole);
  if (!doc) return {t, kezerr::Plain(doc.error().What())};
  if (doc->is_null()) return {t, nullptr};
  base::jsonio::Reader r;
  r.Text(*doc, "accessToken", t.AccessToken);
  if (!r.Ok()) return {t, kezerr::Plain(r.Err()->What())};
  const nlohmann::json* at = base::jsonio::FindMember(*doc, "expiresAt");
  if (!at) return {t, nullptr};
  if (at->is_null()) return {t, kezerr::Plain("expected RFC3339 timestamp: null")};
  if (!at->is_string()) {
    return {t, kezerr::Plain("expiresAt: want an RFC 3339 text, found " + base::jsonio::TypeWord(*at))};
  }
  auto parsed = protocol::ParseRFC3339(at->get<std::string>());
  if (!parsed) return {t, kezerr::Plain("expected RFC3339 timestamp: " + parsed.error().What())};
  t.ExpiresAt = *parsed;
  return {t, nullptr};
}

std::pair<std::string, kezerr::Err> LoadToken(const std::string& startURL) {
  const std::string path = (std::filesystem::path(CacheLocation()) / CacheFileName(startURL)).string();
  auto bytes = base::fileio::ReadFile(path);
  if (!bytes) return {"", InvalidToken(kezerr::Plain(bytes.error().What()))};
  auto [token, err] = DecodeToken(*bytes);
  if (err) return {"", InvalidToken(std::move(err))};
  // Still valid at the very instant it expires.
  if (token.AccessToken.empty() || platform::Now() > token.ExpiresAt) return {"", InvalidToken(nullptr)};
  return {std::move(token.AccessToken), nullptr};
}

}  // namespace

std::string CacheLocation() {
  const char* home = std::getenv("HOME");
  std::filesystem::path base = home ? home : "";
  return (base / ".kez" / "lumo" / "cache").lexically_normal().string();
}

std::string CacheFileName(const std::string& startURL) {
  return base::digest::Hex(base::digest::Sha1(startURL)) + ".json";
}

RetrieveResult Provider::RetrieveWithContext(const platform::Context& ctx) {
  auto [token, err] = LoadToken(StartURL);
  if (err) return {Value{}, std::move(err)};
  auto in = std::make_shared<lumo::GetRoleCredentialsInput>();
  in->SetAccessToken(std::move(token)).SetAccountId(AccountID).SetRoleName(RoleName);
  auto [out, callErr] = Client->GetRoleCredentialsWithContext(ctx, in);
  if (callErr) return {Value{}, std::move(callErr)};
  const lumo::RoleCredentials* rc = out ? out->RoleCredentials.get() : nullptr;
  if (!rc) {
    return {Value{}, kezerr::New("LumoProviderInvalidResponse",
                                 "the single-sign-on portal answered without role credentials", nullptr)};
  }
  Expiry.SetExpiration(platform::WallTime{} + std::chrono::milliseconds(rc->Expiration.value_or(0)),
                       std::chrono::nanoseconds::zero());
  return {Value{rc->AccessKeyId.value_or(""), rc->SecretAccessKey.value_or(""), rc->SessionToken.value_or(""),
                ProviderName},
          nullptr};
}

CredentialsPtr NewCredentials(client::ConfigProvider& p, std::string accountID, std::string roleName,
                              std::string startURL, const std::vector<ProviderOption>& options) {
  return NewCredentialsWithClient(lumo::Lumo::New(p), std::move(accountID), std::move(roleName),
                                  std::move(startURL), options);
}

CredentialsPtr NewCredentialsWithClient(std::shared_ptr<const lumoiface::LumoAPI> client, std::string accountID,
                                        std::string roleName, std::string startURL,
                                        const std::vector<ProviderOption>& options) {
  auto p = std::make_shared<Provider>();
  p->Client = std::move(client);
  p->AccountID = std::move(accountID);
  p->RoleName = std::move(roleName);
  p->StartURL = std::move(startURL);
  for (const auto& opt : options) opt(*p);
  return credentials::NewCredentials(p);
}

}  // namespace kez::credentials::lumocreds
