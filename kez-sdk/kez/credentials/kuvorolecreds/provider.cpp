#include "kez-sdk/kez/credentials/kuvorolecreds/provider.h"

#include <fmt/format.h>

#include "kez-sdk/internal/sdkuri/path.h"
#include "kez-sdk/kez/credentials/document.h"

namespace kez::credentials::kuvorolecreds {
namespace {

constexpr const char* kSecurityCredentialsPath = "grel/security-credentials/";
constexpr size_t kMaxLineBytes = 64 * 1024;

struct RoleCredentials {
  std::optional<platform::WallTime> Expiration;
  std::string AccessKeyID;
  std::string SecretAccessKey;
  std::string Token;
  std::string Code;
  std::string Message;
};

base::Result<RoleCredentials> Decode(const std::string& text) {
  RoleCredentials c;
  auto st = DecodeObject(text, DocumentExtent::FirstValue, [&](base::jsonio::Reader& r, const nlohmann::json& j) {
    ReadTime(r, j, "Expiration", c.Expiration);
    r.Text(j, "AccessKeyID", c.AccessKeyID);
    r.Text(j, "SecretAccessKey", c.SecretAccessKey);
    r.Text(j, "Token", c.Token);
    r.Text(j, "Code", c.Code);
    r.Text(j, "Message", c.Message);
  });
  if (!st) return std::unexpected(st.error());
  return c;
}

RetrieveResult Fail(kezerr::Err err) { return {Value{"", "", "", ProviderName}, std::move(err)}; }

}  // namespace

base::Result<std::vector<std::string>> SplitRoleList(const std::string& body) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < body.size()) {
    size_t nl = body.find('\n', start);
    size_t end = nl == std::string::npos ? body.size() : nl;
    std::string line = body.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLineBytes) return base::Fail(fmt::format("a line is longer than {} bytes", kMaxLineBytes));
    out.push_back(std::move(line));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

RetrieveResult KuvoRoleProvider::RetrieveWithContext(const platform::Context& ctx) {
  auto [list, lerr] = Client->GetMetadataWithContext(ctx, kSecurityCredentialsPath);
  if (lerr) return Fail(kezerr::New("KuvoRoleRequestError", "no Kuvo instance role found", lerr));
  auto roles = SplitRoleList(list);
  if (!roles) {
    return Fail(kezerr::New("SerializationError", "failed to read Kuvo instance role from metadata service",
                            kezerr::Plain(roles.error().What())));
  }
  if (roles->empty()) return Fail(kezerr::New("EmptyKuvoRoleList", "empty Kuvo Role list", nullptr));

  const std::string& role = roles->front();
  auto [doc, derr] =
      Client->GetMetadataWithContext(ctx, internal::sdkuri::PathJoin({kSecurityCredentialsPath, role}));
  if (derr) {
    return Fail(kezerr::New("KuvoRoleRequestError",
                            fmt::format("failed to get {} Kuvo instance role credentials", role), derr));
  }
  auto creds = Decode(doc);
  if (!creds) {
    return Fail(kezerr::New("SerializationError",
                            fmt::format("failed to decode {} Kuvo instance role credentials", role),
                            kezerr::Plain(creds.error().What())));
  }
  if (creds->Code != "Success") return Fail(kezerr::New(creds->Code, creds->Message, nullptr));

  Expiry.SetExpiration(creds->Expiration.value_or(platform::WallTime{}), ExpiryWindow);
  return {Value{creds->AccessKeyID, creds->SecretAccessKey, creds->Token, ProviderName}, nullptr};
}

}  // namespace kez::credentials::kuvorolecreds
