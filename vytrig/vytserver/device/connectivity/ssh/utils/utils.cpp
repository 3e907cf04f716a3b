#include "vytrig/vytserver/device/connectivity/ssh/utils/utils.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#include "base/fileio/read_file.h"
#include "base/result/sys_error.h"
#include "base/strings/strings.h"

namespace vytrig::vytserver::device::connectivity::ssh::utils {

namespace {

constexpr std::size_t kMaxLine = 64 * 1024;
constexpr std::chrono::seconds kConnectTimeout{60};

// Whether the leading field of a known-hosts style line names the host.
bool NamesHost(std::string_view field, const std::string& host) {
  while (!field.empty()) {
    auto comma = field.find(',');
    std::string_view entry = field.substr(0, comma);
    if (entry == host) return true;
    if (entry.size() > host.size() + 3 && entry.front() == '[' && entry.substr(1, host.size()) == host &&
        entry.substr(host.size() + 1, 2) == "]:") {
      return true;
    }
    if (comma == std::string_view::npos) break;
    field.remove_prefix(comma + 1);
  }
  return false;
}

class sshExecutorWrapper : public SSHExecutorWrapper {
 public:
  explicit sshExecutorWrapper(executor::ConnectOptions options) : options_(std::move(options)) {}
  base::Result<std::shared_ptr<executor::Executor>> NewDefaultRemoteExecutor(
      std::shared_ptr<remote_ssh::Client> client, std::shared_ptr<remote_ssh::SftpClient> sftpClient) override {
    return executor::NewDefaultRemoteExecutor(std::move(client), std::move(sftpClient));
  }
  base::Result<std::shared_ptr<remote_ssh::SftpClient>> NewSftpClient(remote_ssh::Client& client) override {
    return remote_ssh::NewSftpClient(client);
  }
  base::Result<std::shared_ptr<remote_ssh::Client>> NewSshClient(std::shared_ptr<remote_ssh::SshContext> sshCtx,
                                                                  std::chrono::nanoseconds connectTimeout) override {
    return executor::NewSshClient(std::move(sshCtx), connectTimeout, options_);
  }

 private:
  executor::ConnectOptions options_;
};

}  // namespace

base::Result<remote_ssh::HostPublicKey> GetPublicKey(const std::string& hostAddress,
                                                     const std::string& publicKeyPath) {
  std::ifstream in(publicKeyPath);
  if (!in) {
    return base::Fail("Reading file " + publicKeyPath + " failed with error",
                      base::SysError("open", publicKeyPath, errno));
  }
  for (std::string line; std::getline(in, line);) {
    if (line.size() > kMaxLine) break;
    std::string_view rest = base::strings::TrimSpace(line);
    std::string_view first = rest.substr(0, rest.find_first_of(" \t"));
    if (first.empty() || !NamesHost(first, hostAddress)) continue;
    auto parsed = remote_ssh::ParseAuthorizedKey(line);
    if (!parsed) {
      return base::Fail("Parsing public key for IP " + hostAddress + " failed with error: " + parsed.error().What());
    }
    return parsed->Key;
  }
  return base::Fail("Public key can not be found for IP " + hostAddress + " in the given file " + publicKeyPath +
                    ", please make sure the device public key is included in the file of publicKeyPath.");
}

base::Result<remote_ssh::SshInfo> ParseSingleHostSSHInfo(const records::Connectivity& c) {
  if (!c.AuthInfo) {
    return base::Fail("no authentication info was provided for host or device with IP address: " + c.Ip +
                      ". Please verify the credentials configuration");
  }
  std::optional<remote_ssh::HostPublicKey> pinned;
  if (!c.PublicKeyPath.empty()) {
    auto key = GetPublicKey(c.Ip, c.PublicKeyPath);
    if (!key) return std::unexpected(key.error());
    pinned = std::move(*key);
  }
  const auto& creds = c.AuthInfo->Creds;
  int port = static_cast<int>(c.Port);
  if (!creds.PrivKeyPath.empty()) {
    auto pem = base::fileio::ReadFile(creds.PrivKeyPath);
    if (!pem) return base::Fail("failed to read private key file", pem.error());
    return remote_ssh::NewSshInfoWithPemWithPublicKey(c.Ip, port, creds.User, std::move(*pem), std::move(pinned));
  }
  if (!creds.Password.empty()) {
    return remote_ssh::NewSshInfoWithPasswordWithPublicKey(c.Ip, port, creds.User, creds.Password, std::move(pinned));
  }
  return base::Fail("no private key or password was specified for host or device with IP address: " + c.Ip +
                    ". Please verify the credentials configuration");
}

base::Result<SshHops> ParseSSHInfo(const records::Connectivity& connectivity) {
  SshHops hops;
  auto target = ParseSingleHostSSHInfo(connectivity);
  if (!target) return std::unexpected(target.error());
  hops.Target = std::move(*target);
  for (const auto& proxy : connectivity.ProxyChain) {
    auto hop = ParseSingleHostSSHInfo(proxy);
    if (!hop) return std::unexpected(hop.error());
    hops.ProxyHosts.push_back(std::move(*hop));
  }
  return hops;
}

std::shared_ptr<SSHExecutorWrapper> NewSSHExecutorWrapper(executor::ConnectOptions options) {
  return std::make_shared<sshExecutorWrapper>(std::move(options));
}

bool IsWindows(const std::string& deviceOS) { return base::strings::EqualFold(deviceOS, "windows"); }

base::Result<std::shared_ptr<executor::Executor>> SetupSSHConnection(const records::Connectivity& connectivity,
                                                                     const std::string& deviceOS,
                                                                     SSHExecutorWrapper& wrapper) {
  auto hops = ParseSSHInfo(connectivity);
  if (!hops) return base::Fail("failed to parse ssh info", hops.error());
  auto ctx = remote_ssh::NewDeviceSshContext(hops->Target, hops->ProxyHosts, remote_ssh::NewRemoteSsh());
  auto client = wrapper.NewSshClient(ctx, kConnectTimeout);
  if (!client) return std::unexpected(client.error());
  std::shared_ptr<remote_ssh::SftpClient> sftp;
  if (IsWindows(deviceOS)) {
    auto made = wrapper.NewSftpClient(**client);
    if (!made) {
      (void)(*client)->Close();
      return std::unexpected(made.error());
    }
    sftp = std::move(*made);
  }
  auto exec = wrapper.NewDefaultRemoteExecutor(*client, sftp);
  if (!exec) {
    (void)(*client)->Close();
    return base::Fail("failed to create remote executor", exec.error());
  }
  return exec;
}

std::string ErrorText(const ExecuteError& e) {
  return std::visit([](const auto& err) -> std::string { return err.What(); }, e);
}

ExecuteResult Execute(const std::string& command, const std::map<std::string, std::string>& envVars,
                      std::shared_ptr<remote_ssh::Reader> stdin, std::chrono::nanoseconds timeout,
                      const logger::LoggerPtr& logger, executor::Executor& exec) {
  ExecuteResult r;
  auto session = exec.NewSession();
  if (!session) {
    r.Error = session.error();
    return r;
  }
  if (logger) logger->Debug("Executing Command on Device: " + command);
  struct Closer {
    std::shared_ptr<remote_ssh::Session> s;
    const logger::LoggerPtr& log;
    ~Closer() {
      if (auto c = s->Close(); !c && log) log->Warn("failed to close session: " + c.error().What());
    }
  } closer{*session, logger};
  for (const auto& [name, value] : envVars) {
    if (auto set = exec.SetEnv(**session, name, value); !set) {
      r.Error = base::Error("failed to set environment variable '" + name + "': " + set.error().What());
      return r;
    }
  }
  (*session)->SetStdin(stdin ? std::move(stdin) : remote_ssh::StringReader(""));
  auto controller = exec.RunCommandWithOutputStream(*session, command, {});
  if (!controller) {
    r.Error = base::Error::Wrap("failed to run command", controller.error());
    return r;
  }
  auto collect = [](std::shared_ptr<remote_ssh::Reader> from, std::string& into) {
    char buf[32768];
    for (;;) {
      auto n = from->Read(buf);
      if (!n || *n == 0) return;
      into.append(buf, *n);
    }
  };
  std::thread errReader(collect, (*controller)->Stderr(), std::ref(r.Stderr));
  std::thread outReader(collect, (*controller)->Stdout(), std::ref(r.Stdout));
  auto waited = timeout.count() > 0 ? (*controller)->WaitWithTimeout(timeout) : (*controller)->Wait();
  outReader.join();
  errReader.join();
  if (waited) return r;
  if (auto* exit = std::get_if<executor::ExitError>(&waited.error())) {
    r.Error = ExitError{*exit, r.Stderr};
  } else if (auto* late = std::get_if<executor::TimeoutError>(&waited.error())) {
    r.Error = *late;
  } else {
    r.Error = std::get<base::Error>(waited.error());
  }
  return r;
}

}  // namespace vytrig::vytserver::device::connectivity::ssh::utils
