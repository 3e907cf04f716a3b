// A private OpenSSH server for tests: it listens on one 127.0.0.x address
// with a host key and a user key generated at start in a folder of its own,
// and lets exactly one login in ("vyt", home in that folder, /bin/sh) by the
// user key or, when asked, by a password. The login's user record comes
// from files of the folder (through the NSS wrapper library), so no system
// file is read for it or changed; as root the server drops to an
// unprivileged user. The object stops the server and removes the folder.
// Not thread-safe: start, restart and stop it from one thread.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "base/process/process.h"
#include "base/result/result.h"
#include "base/testing/temp_dir.h"

namespace tests::support::sshd {

struct SshdOptions {
  std::string Address = "127.0.0.1";  // a loopback address to listen on
  // Password logins are allowed with this password when not empty.
  std::string Password;
  // Variables the server accepts from clients ("AcceptEnv").
  std::vector<std::string> AcceptEnv;
  // Whether clients may open forwarded connections (jump-host use).
  bool AllowTcpForwarding = true;
  std::string HostKeyType = "ed25519";
};

class Sshd {
 public:
  static base::Result<std::unique_ptr<Sshd>> Start(SshdOptions options = {});
  ~Sshd();
  Sshd(const Sshd&) = delete;
  Sshd& operator=(const Sshd&) = delete;

  const std::string& Address() const { return options_.Address; }
  int Port() const { return port_; }
  std::string User() const { return "vyt"; }
  const std::string& Password() const { return options_.Password; }
  // The authorized user key (OpenSSH PEM form) and its file.
  std::string UserKeyPem() const;
  std::string UserKeyPath() const { return dir_ / "user_key"; }
  // "<type> <base64>" of the server's host key.
  std::string HostKeyLine() const;
  // The login's home folder, writable by the login; remote commands start
  // there and tests read what they wrote from this machine.
  std::string Home() const { return dir_ / "home"; }
  // A folder first on the login's search path, for stand-in commands.
  std::string BinDir() const { return dir_ / "bin"; }
  // Writes an executable stand-in command into BinDir().
  void AddCommand(const std::string& name, const std::string& script) const;
  // What the server logged so far.
  std::string Log() const;

  // Stops the server, makes a new host key and starts it again on the same
  // address and port.
  base::Status RestartWithNewHostKey();
  // Stops the server (existing connections go on until they end).
  void Stop();

 private:
  explicit Sshd(SshdOptions options) : options_(std::move(options)) {}
  base::Status Prepare();
  base::Status Launch();
  base::Status MakeHostKey();

  SshdOptions options_;
  base::testing::TempDir dir_;
  int port_ = 0;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  struct LogState;  // what the running server printed
  std::unique_ptr<base::process::Process> proc_;
  std::shared_ptr<LogState> log_;
};

}  // namespace tests::support::sshd
