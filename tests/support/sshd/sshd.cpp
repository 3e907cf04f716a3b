#include "tests/support/sshd/sshd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace tests::support::sshd {

namespace {

namespace fs = std::filesystem;
using base::process::Process;
using base::process::SpawnOptions;

}  // namespace

// Shared with the server's reader thread.
struct Sshd::LogState {
  std::mutex mu;
  std::condition_variable cv;
  std::string text;
  bool listening = false;
  bool failed = false;
  std::vector<pid_t> children;
};

namespace {

base::Result<std::string> Run(const std::string& program, std::vector<std::string> args,
                              std::optional<std::string> input = std::nullopt) {
  auto path = base::process::FindExecutable(program);
  if (!path) return base::Fail(program + " was not found");
  std::string out, err;
  SpawnOptions o;
  o.Program = *path;
  o.Args = std::move(args);
  o.Stdin = std::move(input);
  o.Stdout = {base::process::OutputMode::Chunks, [&](std::string_view s) { out.append(s); }};
  o.Stderr = {base::process::OutputMode::Chunks, [&](std::string_view s) { err.append(s); }};
  auto proc = Process::Spawn(std::move(o));
  if (!proc) return std::unexpected(proc.error());
  auto st = (*proc)->Wait();
  if (!st.Exited || st.Code != 0) return base::Fail(program + " failed: " + err);
  return out;
}

std::string FirstExisting(const std::vector<std::string>& paths) {
  for (const auto& p : paths) {
    if (::access(p.c_str(), R_OK) == 0) return p;
  }
  return "";
}

base::Result<int> FreePort(const std::string& address) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return base::Fail("socket failed");
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
  socklen_t len = sizeof sa;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), len) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
    ::close(fd);
    return base::Fail("no free port on " + address);
  }
  ::close(fd);
  return ntohs(sa.sin_port);
}

void WriteFile(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  ::chmod(path.c_str(), mode);
}

}  // namespace

base::Result<std::unique_ptr<Sshd>> Sshd::Start(SshdOptions options) {
  std::unique_ptr<Sshd> s(new Sshd(std::move(options)));
  if (auto p = s->Prepare(); !p) return std::unexpected(p.error());
  base::Status launched;
  for (int attempt = 0; attempt < 5; ++attempt) {
    auto port = FreePort(s->options_.Address);
    if (!port) return std::unexpected(port.error());
    s->port_ = *port;
    launched = s->Launch();
    if (launched) return s;
  }
  return std::unexpected(launched.error());
}

Sshd::~Sshd() { Stop(); }

base::Status Sshd::MakeHostKey() {
  std::error_code ec;
  fs::remove(dir_ / "host_key", ec);
  fs::remove(dir_ / "host_key.pub", ec);
  auto made = Run("ssh-keygen", {"-q", "-t", options_.HostKeyType, "-N", "", "-C", "", "-f", dir_ / "host_key"});
  if (!made) return std::unexpected(made.error());
  if (::chown((dir_ / "host_key").c_str(), uid_, gid_) != 0) return base::Fail("chown of the host key failed");
  return {};
}

base::Status Sshd::Prepare() {
  const bool root = ::geteuid() == 0;
  // As root the server runs as the unprivileged "nobody" ids, so that it
  // needs no privilege-separation folder of the system.
  uid_ = root ? 65534 : ::geteuid();
  gid_ = root ? 65534 : ::getegid();
  ::chmod(dir_.Path().c_str(), 0755);
  fs::create_directories(Home() + "/.ssh");
  fs::create_directories(BinDir());
  if (auto k = MakeHostKey(); !k) return k;
  auto user = Run("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-C", "", "-f", UserKeyPath()});
  if (!user) return std::unexpected(user.error());
  fs::copy_file(dir_ / "user_key.pub", dir_ / "authorized_keys", fs::copy_options::overwrite_existing);

  std::string hash = "*";
  if (!options_.Password.empty()) {
    auto h = Run("openssl", {"passwd", "-6", "-stdin"}, options_.Password + "\n");
    if (!h) return std::unexpected(h.error());
    hash = std::string(h->substr(0, h->find('\n')));
  }
  std::string ids = std::to_string(uid_) + ":" + std::to_string(gid_);
  WriteFile(dir_ / "passwd", "vyt:x:" + ids + ":vyt:" + Home() + ":/bin/sh\n", 0644);
  WriteFile(dir_ / "group", "vyt:x:" + std::to_string(gid_) + ":\n", 0644);
  WriteFile(dir_ / "shadow", "vyt:" + hash + ":19000:0:99999:7:::\n", 0644);
  WriteFile(Home() + "/.ssh/environment", "PATH=" + BinDir() + ":/usr/local/bin:/usr/bin:/bin\n", 0644);

  std::ostringstream cfg;
  cfg << "HostKey " << (dir_ / "host_key") << "\n"
      << "AuthorizedKeysFile " << (dir_ / "authorized_keys") << "\n"
      << "PidFile none\nUsePAM no\nStrictModes no\nPermitUserEnvironment yes\n"
      << "PasswordAuthentication " << (options_.Password.empty() ? "no" : "yes") << "\n"
      << "KbdInteractiveAuthentication no\nPermitRootLogin no\n"
      << "AllowTcpForwarding " << (options_.AllowTcpForwarding ? "yes" : "no") << "\n"
      << "Subsystem sftp internal-sftp\nLogLevel DEBUG1\nMaxStartups 100\nMaxSessions 100\n";
  for (const auto& v : options_.AcceptEnv) cfg << "AcceptEnv " << v << "\n";
  WriteFile(dir_ / "sshd_config", cfg.str(), 0644);

  for (const char* p : {"home", "home/.ssh", "bin"}) {
    if (::chown((dir_ / p).c_str(), uid_, gid_) != 0) return base::Fail("chown failed");
  }
  return {};
}

base::Status Sshd::Launch() {
  std::string sshd = FirstExisting({"/usr/sbin/sshd", "/usr/local/sbin/sshd"});
  if (sshd.empty()) return base::Fail("sshd was not found (package openssh-server)");
  std::string nss = FirstExisting({"/usr/lib/x86_64-linux-gnu/libnss_wrapper.so",
                                   "/usr/lib/aarch64-linux-gnu/libnss_wrapper.so", "/usr/lib64/libnss_wrapper.so",
                                   "/usr/lib/libnss_wrapper.so"});
  if (nss.empty()) return base::Fail("libnss_wrapper.so was not found (package libnss-wrapper)");

  SpawnOptions o;
  std::vector<std::string> serverArgs = {sshd, "-D", "-e", "-f", dir_ / "sshd_config", "-o",
                                         "ListenAddress=" + options_.Address + ":" + std::to_string(port_)};
  if (::geteuid() == 0) {
    auto setpriv = base::process::FindExecutable("setpriv");
    if (!setpriv) return base::Fail("setpriv was not found");
    o.Program = *setpriv;
    o.Args = {"--reuid", std::to_string(uid_), "--regid", std::to_string(gid_), "--clear-groups"};
    o.Args.insert(o.Args.end(), serverArgs.begin(), serverArgs.end());
  } else {
    o.Program = serverArgs.front();
    o.Args.assign(serverArgs.begin() + 1, serverArgs.end());
  }
  auto env = base::process::CurrentEnvironment();
  env.push_back("LD_PRELOAD=" + nss);
  env.push_back("NSS_WRAPPER_PASSWD=" + (dir_ / "passwd"));
  env.push_back("NSS_WRAPPER_GROUP=" + (dir_ / "group"));
  env.push_back("NSS_WRAPPER_SHADOW=" + (dir_ / "shadow"));
  o.Environment = base::process::MergeEnvironment(env);

  auto log = std::make_shared<LogState>();
  o.Stderr = {base::process::OutputMode::Lines, [log](std::string_view line) {
                std::lock_guard lock(log->mu);
                log->text.append(line).append("\n");
                if (line.find("Server listening on") != std::string_view::npos) log->listening = true;
                if (line.find("Cannot bind") != std::string_view::npos ||
                    line.find("fatal") != std::string_view::npos) {
                  log->failed = true;
                }
                constexpr std::string_view kChild = "User child is on pid ";
                if (auto at = line.find(kChild); at != std::string_view::npos) {
                  log->children.push_back(std::atoi(std::string(line.substr(at + kChild.size())).c_str()));
                }
                log->cv.notify_all();
              }};
  auto proc = Process::Spawn(std::move(o));
  if (!proc) return std::unexpected(proc.error());
  std::unique_lock lock(log->mu);
  bool settled = log->cv.wait_for(lock, std::chrono::seconds(20), [&] { return log->listening || log->failed; });
  std::string text = log->text;
  bool ok = settled && log->listening;
  lock.unlock();
  if (!ok) {
    (void)(*proc)->KillGroup(SIGKILL);
    (*proc)->Wait();
    return base::Fail("sshd did not start: " + text);
  }
  proc_ = std::move(*proc);
  log_ = log;
  return {};
}

std::string Sshd::UserKeyPem() const { return base::testing::ReadFile(UserKeyPath()); }

std::string Sshd::HostKeyLine() const {
  std::string line = base::testing::ReadFile(dir_ / "host_key.pub");
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return line;
}

void Sshd::AddCommand(const std::string& name, const std::string& script) const {
  std::string path = BinDir() + "/" + name;
  WriteFile(path, script, 0755);
  (void)::chown(path.c_str(), uid_, gid_);
}

std::string Sshd::Log() const {
  if (!log_) return "";
  std::lock_guard lock(log_->mu);
  return log_->text;
}

base::Status Sshd::RestartWithNewHostKey() {
  Stop();
  if (auto k = MakeHostKey(); !k) return k;
  return Launch();
}

void Sshd::Stop() {
  if (!proc_) return;
  (void)proc_->KillGroup(SIGTERM);
  proc_->Wait();
  proc_.reset();
  // Connections live in processes of their own; end those still running.
  std::vector<pid_t> children;
  {
    std::lock_guard lock(log_->mu);
    children = log_->children;
  }
  for (pid_t pid : children) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (comm >> name && name == "sshd") ::kill(pid, SIGKILL);
  }
}

}  // namespace tests::support::sshd
