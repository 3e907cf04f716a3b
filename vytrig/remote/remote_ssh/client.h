// An SSH connection that has completed its handshake and login (Client),
// the sessions that carry one command each on it (Session), and forwarded
// TCP connections through it (Stream). A Client may be used from any
// thread and carries several sessions at once; calls into the SSH library
// for one connection are serialised inside. A Session is used by one thread
// at a time, except that its output streams may be read by threads of
// their own while another waits for the command, and that Signal and Close
// may come from any thread. After Close nothing is sent on the connection
// or session any more: every call then fails.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/result/result.h"
#include "vytrig/remote/remote_ssh/io.h"

namespace vytrig::remote::remote_ssh {

namespace detail {
class Core;
}

// How a remote command ended when it did not end with status 0.
struct WaitError {
  // The status the server reported: the command's exit status, or 128 plus
  // the number of the signal that ended it. Absent for any other failure
  // (a lost connection, a command that ended without reporting).
  std::optional<int> ExitStatus;
  base::Error Err;
};
using WaitResult = std::expected<void, WaitError>;

class Session {
 public:
  virtual ~Session() = default;
  // Closes the session; the command's streams end and Wait returns. Closing
  // again does nothing.
  virtual base::Status Close() = 0;
  // Feeds the command's standard input once it starts; its end becomes the
  // end of input on the remote side.
  virtual void SetStdin(std::shared_ptr<Reader> in) = 0;
  // Asks the server to set a variable for the command; servers accept only
  // the names their configuration allows.
  virtual base::Status Setenv(const std::string& name, const std::string& value) = 0;
  virtual base::Status Shell() = 0;
  // A signal name without "SIG", such as "KILL".
  virtual base::Status Signal(const std::string& signal) = 0;
  virtual base::Status Start(const std::string& command) = 0;
  virtual base::Result<std::shared_ptr<Reader>> StderrPipe() = 0;
  virtual base::Result<std::shared_ptr<Writer>> StdinPipe() = 0;
  virtual base::Result<std::shared_ptr<Reader>> StdoutPipe() = 0;
  // Waits until the remote command has ended.
  virtual WaitResult Wait() = 0;
};

// A byte stream to a host reached through an SSH connection; the next
// connection's handshake runs over it. Owns what keeps it flowing.
class Stream {
 public:
  virtual ~Stream() = default;
  // The local end, a socket; the stream keeps ownership of it.
  virtual int Fd() const = 0;
};

class Client {
 public:
  virtual ~Client() = default;
  // Closes the connection, and with it the connections it was reached
  // through. Closing again does nothing.
  virtual base::Status Close() = 0;
  // The library's connection, on which an SFTP client can be built; absent
  // for a client that has none (substitutes in tests).
  virtual std::shared_ptr<detail::Core> CryptoSshClient() = 0;
  // A TCP connection from the far end of this connection to "host:port".
  virtual base::Result<std::unique_ptr<Stream>> Dial(const std::string& network, const std::string& address) = 0;
  virtual base::Result<std::shared_ptr<Session>> NewSession() = 0;
};

}  // namespace vytrig::remote::remote_ssh
