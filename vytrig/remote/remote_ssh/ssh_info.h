// One SSH hop: where it is, who logs in and how, and the host key it must
// present; and host public keys as authorized-keys lines write them.
// Plain values, copied freely between threads. The key and the password
// are secrets: nothing here prints them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result/result.h"

namespace vytrig::remote::remote_ssh {

// A public key in the SSH wire encoding.
struct HostPublicKey {
  std::string Type;  // "ssh-ed25519", "ssh-rsa", "ecdsa-sha2-nistp256", ...
  std::string Blob;  // the wire encoding, which begins with the type again
  bool operator==(const HostPublicKey&) const = default;
  // "<type> <base64 of the blob>".
  std::string Line() const;
};

// One line of the authorized-keys form: an optional leading field (key
// options, or a single word such as a host's address, so known-hosts lines
// fit too), the key type, the base64 key and an optional comment.
struct AuthorizedKeyLine {
  std::string Leading;  // empty when the line starts with the key type
  HostPublicKey Key;
  std::string Comment;
};
base::Result<AuthorizedKeyLine> ParseAuthorizedKey(std::string_view line);

struct SshInfo {
  std::string Address;  // host name or IP address
  int Port = 0;         // 0 means 22
  std::string User;
  std::string KeyPem;    // private key in PEM form; empty when a password is used
  std::string Password;  // used only when KeyPem is empty
  std::optional<HostPublicKey> PublicKey;  // the pinned host key, if any
};

SshInfo NewSshInfoWithPemWithPublicKey(std::string address, int port, std::string user, std::string keyPem,
                                       std::optional<HostPublicKey> publicKey);
SshInfo NewSshInfoWithPasswordWithPublicKey(std::string address, int port, std::string user, std::string password,
                                            std::optional<HostPublicKey> publicKey);

// "<address>:<port>", port 22 when 0.
std::string HostPort(const SshInfo& hop);

}  // namespace vytrig::remote::remote_ssh
