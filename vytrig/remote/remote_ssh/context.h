// Connecting through an ordered chain of jump hosts: the client settings
// of one hop, the seam over the SSH library's entry points (RemoteSsh) and
// the context that dials the chain hop by hop (SshContext). A context holds
// no changing state: any number of threads may ask it for clients at once,
// each getting a chain of its own.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result/result.h"
#include "vytrig/remote/remote_ssh/client.h"
#include "vytrig/remote/remote_ssh/ssh_info.h"

namespace vytrig::remote::remote_ssh {

// A private key ready for public-key login (the library's key object).
class PrivateKey {
 public:
  virtual ~PrivateKey() = default;
};
using PrivateKeyPtr = std::shared_ptr<const PrivateKey>;

// One way to log in: a key, or else a password.
struct AuthMethod {
  PrivateKeyPtr Key;
  std::string Password;
};

// Decides whether the server may be trusted with the key it presented.
struct HostKeyCallback {
  // "host:port" as dialled, and the key.
  std::function<base::Status(const std::string& hostPort, const HostPublicKey& key)> Verify;
  // Host-key types to ask the server for, most wanted first; empty: the
  // library's own list.
  std::vector<std::string> KeyTypes;
};

struct ClientConfig {
  std::string User;
  std::vector<AuthMethod> Auth;
  HostKeyCallback HostKey;
  // Bounds the TCP connection to the host; zero: no bound.
  std::chrono::milliseconds Timeout{0};
  // Bounds the handshake and the login.
  std::chrono::milliseconds HandshakeTimeout{30000};
};

// A connection that has completed its handshake and login, before it is
// wrapped as a Client.
using ClientConn = std::shared_ptr<detail::Core>;

// The SSH library's entry points.
class RemoteSsh {
 public:
  virtual ~RemoteSsh() = default;
  // TCP connection to "host:port" and the handshake on it.
  virtual base::Result<std::shared_ptr<Client>> Dial(const std::string& network, const std::string& address,
                                                     const ClientConfig& config) = 0;
  virtual std::shared_ptr<Client> NewClient(ClientConn connection) = 0;
  // The handshake over an open stream; `address` names the host for the
  // host-key check. The connection keeps the stream.
  virtual base::Result<ClientConn> NewClientConn(std::unique_ptr<Stream> stream, const std::string& address,
                                                 const ClientConfig& config) = 0;
  virtual base::Result<PrivateKeyPtr> ParsePrivateKey(const std::string& pem) = 0;
};

std::shared_ptr<RemoteSsh> NewRemoteSsh();

class SshContext {
 public:
  virtual ~SshContext() = default;
  // Connects through the whole chain; `perDialTimeout` bounds the TCP
  // connection to the first hop.
  virtual base::Result<std::shared_ptr<Client>> SshClient(std::chrono::milliseconds perDialTimeout) = 0;
  // The target hop.
  virtual remote_ssh::SshInfo SshInfo() const = 0;
};

struct ContextOptions {
  // The OpenSSH known-hosts file that checks hops without a pinned key;
  // empty: ".ssh/known_hosts" in the home folder of the user running the
  // program.
  std::string KnownHostsPath;
};

// `proxyHosts` in order, the first reached directly; empty: a direct
// connection to `target`.
std::shared_ptr<SshContext> NewDeviceSshContext(SshInfo target, std::vector<SshInfo> proxyHosts,
                                                std::shared_ptr<RemoteSsh> remoteSsh, ContextOptions options = {});

}  // namespace vytrig::remote::remote_ssh
