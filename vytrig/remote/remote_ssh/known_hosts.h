// Host-key checks: a pinned key, or the user's OpenSSH known-hosts file
// with trust on first use (a host the file does not list is accepted and
// added). A file that exists but cannot be read refuses every host rather
// than count as listing none. Appends from this process are serialised;
// the checks may run on any thread. Internal to this package.
#pragma once

#include <libssh/libssh.h>

#include <string>
#include <vector>

#include "base/result/result.h"
#include "vytrig/remote/remote_ssh/context.h"
#include "vytrig/remote/remote_ssh/ssh_info.h"

namespace vytrig::remote::remote_ssh::detail {

base::Result<HostPublicKey> ToHostPublicKey(ssh_key key);

// The signature algorithms that use keys of these types, for the
// library's host-key option.
std::string HostKeyAlgorithms(const std::vector<std::string>& keyTypes);

// ".ssh/known_hosts" in $HOME, or in the home folder the user database
// gives when HOME is not set.
std::string DefaultKnownHostsPath();

// The host as the known-hosts format writes it: "host" for port 22,
// "[host]:port" otherwise.
std::string KnownHostName(const std::string& host, int port);

HostKeyCallback PinnedKeyCallback(const HostPublicKey& pinned);
HostKeyCallback KnownHostsCallback(const std::string& path, const std::string& host, int port);

}  // namespace vytrig::remote::remote_ssh::detail
