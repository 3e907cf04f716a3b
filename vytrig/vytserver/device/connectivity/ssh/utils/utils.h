// The SSH transport's groundwork: connection details from a device
// record's connectivity (the target hop and its jump hosts, key files and
// the pinned host key), the connection through the remote executor, and
// one command run in a session of its own with its input, environment and
// time limit. Stateless functions, safe from any thread; the executor they
// are given may be shared by many threads.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "KarrowindLibs/remote/executor/executor.h"
#include "base/result/result.h"
#include "vytrig/device/types/types.h"
#include "vytrig/logger/logger.h"
#include "vytrig/remote/remote_ssh/context.h"
#include "vytrig/remote/remote_ssh/sftp.h"

namespace vytrig::vytserver::device::connectivity::ssh::utils {

namespace executor = ::remote::executor;
namespace remote_ssh = vytrig::remote::remote_ssh;
namespace records = vytrig::device::types;

struct SshHops {
  remote_ssh::SshInfo Target;
  std::vector<remote_ssh::SshInfo> ProxyHosts;  // the first is reached directly
};

// The record's own hop and, in order, those of its "proxyChain" entries.
base::Result<SshHops> ParseSSHInfo(const records::Connectivity& connectivity);
base::Result<remote_ssh::SshInfo> ParseSingleHostSSHInfo(const records::Connectivity& connectivity);

// The host key pinned for `hostAddress` in the file: the first line whose
// leading field names that host exactly (alone, in a comma-separated list,
// or as "[address]:port"), read in the authorized-keys form.
base::Result<remote_ssh::HostPublicKey> GetPublicKey(const std::string& hostAddress,
                                                     const std::string& publicKeyPath);

// The seam over the remote executor, so that tests can stand in for it.
class SSHExecutorWrapper {
 public:
  virtual ~SSHExecutorWrapper() = default;
  virtual base::Result<std::shared_ptr<executor::Executor>> NewDefaultRemoteExecutor(
      std::shared_ptr<remote_ssh::Client> client, std::shared_ptr<remote_ssh::SftpClient> sftpClient) = 0;
  virtual base::Result<std::shared_ptr<remote_ssh::SftpClient>> NewSftpClient(remote_ssh::Client& client) = 0;
  virtual base::Result<std::shared_ptr<remote_ssh::Client>> NewSshClient(
      std::shared_ptr<remote_ssh::SshContext> sshCtx, std::chrono::nanoseconds connectTimeout) = 0;
};

// Forwards to the executor; `options` paces its connection attempts.
std::shared_ptr<SSHExecutorWrapper> NewSSHExecutorWrapper(executor::ConnectOptions options = {});

// "windows" in any mix of cases.
bool IsWindows(const std::string& deviceOS);

// Connects within 60 seconds; a Windows device also gets an SFTP client.
base::Result<std::shared_ptr<executor::Executor>> SetupSSHConnection(const records::Connectivity& connectivity,
                                                                     const std::string& deviceOS,
                                                                     SSHExecutorWrapper& wrapper);

// A command that ended with a non-zero status, with what it wrote to
// standard error: "<exit error>. Error output: <stderr>".
struct ExitError {
  executor::ExitError Wrapped;
  std::string StdErr;
  std::string What() const { return Wrapped.What() + ". Error output: " + StdErr; }
};

using ExecuteError = std::variant<base::Error, ExitError, executor::TimeoutError>;
std::string ErrorText(const ExecuteError& e);

struct ExecuteResult {
  std::string Stdout;
  std::string Stderr;
  std::optional<ExecuteError> Error;
};

// Runs one command line; `stdin` absent means empty input, `timeout` of
// zero or less no limit. The output read is returned also on failure.
ExecuteResult Execute(const std::string& command, const std::map<std::string, std::string>& envVars,
                      std::shared_ptr<remote_ssh::Reader> stdin, std::chrono::nanoseconds timeout,
                      const logger::LoggerPtr& logger, executor::Executor& exec);

}  // namespace vytrig::vytserver::device::connectivity::ssh::utils
