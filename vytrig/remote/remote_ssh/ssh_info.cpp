#include "vytrig/remote/remote_ssh/ssh_info.h"

#include <libssh/libssh.h>

#include <cctype>

#include "base/base64/base64.h"

namespace vytrig::remote::remote_ssh {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The next field; a leading options field may hold quoted blanks.
std::string_view NextField(std::string_view& rest) {
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  std::size_t i = 0;
  bool quoted = false;
  for (; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '\\' && quoted && i + 1 < rest.size()) {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (IsBlank(c) && !quoted) {
      break;
    }
  }
  std::string_view field = rest.substr(0, i);
  rest.remove_prefix(i);
  return field;
}

bool IsKeyType(std::string_view word) {
  return ssh_key_type_from_name(std::string(word).c_str()) != SSH_KEYTYPE_UNKNOWN;
}

}  // namespace

std::string HostPublicKey::Line() const { return Type + " " + base::base64::Encode(Blob); }

base::Result<AuthorizedKeyLine> ParseAuthorizedKey(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || IsBlank(line.back()))) line.remove_suffix(1);
  std::string_view rest = line;
  AuthorizedKeyLine out;
  std::string_view type = NextField(rest);
  if (type.empty() || type.front() == '#') return base::Fail("the line holds no key");
  if (!IsKeyType(type)) {
    out.Leading = std::string(type);
    type = NextField(rest);
    if (!IsKeyType(type)) return base::Fail("no known key type follows the first field");
  }
  std::string_view b64 = NextField(rest);
  if (b64.empty()) return base::Fail("the " + std::string(type) + " key is missing");
  auto blob = base::base64::Decode(b64);
  if (!blob) return base::Fail("the key is not valid base64");
  ssh_key key = nullptr;
  std::string b64text(b64);
  if (ssh_pki_import_pubkey_base64(b64text.c_str(), ssh_key_type_from_name(std::string(type).c_str()), &key) !=
      SSH_OK) {
    return base::Fail("the key is not a valid " + std::string(type) + " key");
  }
  ssh_key_free(key);
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  out.Key = HostPublicKey{std::string(type), std::move(*blob)};
  out.Comment = std::string(rest);
  return out;
}

namespace {
SshInfo Hop(std::string address, int port, std::string user, std::optional<HostPublicKey> publicKey) {
  SshInfo i;
  i.Address = std::move(address);
  i.Port = port;
  i.User = std::move(user);
  i.PublicKey = std::move(publicKey);
  return i;
}
}  // namespace

SshInfo NewSshInfoWithPemWithPublicKey(std::string address, int port, std::string user, std::string keyPem,
                                       std::optional<HostPublicKey> publicKey) {
  SshInfo i = Hop(std::move(address), port, std::move(user), std::move(publicKey));
  i.KeyPem = std::move(keyPem);
  return i;
}

SshInfo NewSshInfoWithPasswordWithPublicKey(std::string address, int port, std::string user, std::string password,
                                            std::optional<HostPublicKey> publicKey) {
  SshInfo i = Hop(std::move(address), port, std::move(user), std::move(publicKey));
  i.Password = std::move(password);
  return i;
}

std::string HostPort(const SshInfo& hop) { return hop.Address + ":" + std::to_string(hop.Port == 0 ? 22 : hop.Port); }

}  // namespace vytrig::remote::remote_ssh
