// The remote executor: commands and files on a remote host over one SSH
// connection and, for the file operations, an SFTP client on it. It opens
// the connection with retries until a connect time-out, starts commands
// whose output the caller reads as streams, waits for them with or without
// a time-out (killing them at the time-out), and copies, creates and
// removes remote files and folders. An executor may be used from many
// threads at once, each command in a session of its own; a command's
// controller by one thread at a time, except Status and Kill.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/result/result.h"
#include "vytrig/remote/remote_ssh/client.h"
#include "vytrig/remote/remote_ssh/context.h"
#include "vytrig/remote/remote_ssh/sftp.h"

namespace remote::executor {

namespace remote_ssh = vytrig::remote::remote_ssh;

// A command that ended with a non-zero exit status (or by a signal:
// 128 plus its number); its text is the SSH layer's.
struct ExitError {
  remote_ssh::WaitError Err;
  int ExitCode = 0;
  const std::string& What() const { return Err.Err.What(); }
};

// A command killed at its time-out.
class TimeoutError {
 public:
  explicit TimeoutError(std::chrono::nanoseconds timeout) : timeout_(timeout) {}
  std::chrono::nanoseconds Timeout() const { return timeout_; }
  // "command timed out: exceeded duration of 5s".
  std::string What() const;

 private:
  std::chrono::nanoseconds timeout_;
};

using CommandError = std::variant<base::Error, ExitError, TimeoutError>;
std::string ErrorText(const CommandError& e);
using CommandStatus = std::expected<void, CommandError>;

// Values of AsyncCommandController::Status.
inline constexpr int kRunning = 0;
inline constexpr int kDone = 1;             // exit status 0
inline constexpr int kExitedWithError = 2;  // a non-zero exit status
inline constexpr int kKilled = 3;

class AsyncCommandController {
 public:
  virtual ~AsyncCommandController() = default;
  // Sends "KILL" to the command and closes its session.
  virtual base::Status Kill() = 0;
  virtual int Status() const = 0;
  virtual std::shared_ptr<remote_ssh::Reader> Stderr() = 0;
  virtual std::shared_ptr<remote_ssh::Reader> Stdout() = 0;
  virtual CommandStatus Wait() = 0;
  // Zero or less waits without limit; at the time-out the command is
  // killed and a TimeoutError returned, unless its own result came first.
  virtual CommandStatus WaitWithTimeout(std::chrono::nanoseconds timeout) = 0;
};

class Executor {
 public:
  virtual ~Executor() = default;
  virtual base::Status Close() = 0;
  virtual base::Status CopyDirFromRemote(const std::string& remoteSrcPath, const std::string& localDstPath) = 0;
  virtual base::Status CopyDirToRemote(const std::string& srcDirPath, const std::string& remotePath) = 0;
  virtual base::Status CopyFileFromRemote(const std::string& remoteSrcFilePath,
                                          const std::string& localDstFilePath) = 0;
  virtual base::Status CopyFileToRemote(const std::string& srcFilePath, const std::string& remoteFilePath) = 0;
  virtual base::Status MkdirAll(const std::string& path) = 0;
  virtual base::Result<std::shared_ptr<remote_ssh::Session>> NewSession() = 0;
  virtual base::Status RemoveDirectory(const std::string& remotePath) = 0;
  virtual base::Status RemoveFile(const std::string& remotePath) = 0;
  // Starts and waits; the output is read and dropped.
  virtual CommandStatus RunCommand(remote_ssh::Session& session, const std::string& command,
                                   const std::vector<std::string>& args) = 0;
  // The command line is `command` followed by each argument quoted as one
  // word for the remote shell.
  virtual base::Result<std::unique_ptr<AsyncCommandController>> RunCommandWithOutputStream(
      std::shared_ptr<remote_ssh::Session> session, const std::string& command,
      const std::vector<std::string>& args) = 0;
  virtual base::Status SetEnv(remote_ssh::Session& session, const std::string& name, const std::string& value) = 0;
  virtual std::shared_ptr<remote_ssh::Client> SshClient() = 0;
  virtual base::Status WriteRemoteFile(const std::string& path, const std::string& data) = 0;
};

struct ConnectOptions {
  std::chrono::milliseconds PerDialTimeout{2000};  // per connection attempt
  std::chrono::milliseconds RetryPause{10000};     // after a failed attempt
  // The clock and the pause between attempts; absent: the default clock's.
  std::function<std::chrono::steady_clock::time_point()> Now;
  std::function<void(std::chrono::milliseconds)> Sleep;
};

// Connects through the context, trying again after each failure until
// `connectTimeout` has passed.
base::Result<std::shared_ptr<remote_ssh::Client>> NewSshClient(std::shared_ptr<remote_ssh::SshContext> sshCtx,
                                                                std::chrono::nanoseconds connectTimeout,
                                                                const ConnectOptions& options = {});

// An executor over the client and, for file operations, the SFTP client
// (which may be absent). The executor owns both from here on.
base::Result<std::shared_ptr<Executor>> NewDefaultRemoteExecutor(std::shared_ptr<remote_ssh::Client> sshClient,
                                                                 std::shared_ptr<remote_ssh::SftpClient> sftpClient);

}  // namespace remote::executor
