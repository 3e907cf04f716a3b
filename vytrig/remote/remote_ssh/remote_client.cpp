// The SSH library's entry points: TCP connections, handshakes with the
// host-key check and the login, clients over them and connections
// forwarded through them.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "base/result/sys_error.h"
#include "base/timefmt/timefmt.h"
#include "vytrig/remote/remote_ssh/channel.h"
#include "vytrig/remote/remote_ssh/context.h"
#include "vytrig/remote/remote_ssh/core.h"
#include "vytrig/remote/remote_ssh/known_hosts.h"

namespace vytrig::remote::remote_ssh {

namespace {

using detail::Core;

class privateKey : public PrivateKey {
 public:
  explicit privateKey(ssh_key k) : key(k) {}
  ~privateKey() override { ssh_key_free(key); }
  ssh_key key;
};

struct HostAndPort {
  std::string host;
  int port = 22;
};

base::Result<HostAndPort> SplitHostPort(const std::string& address) {
  auto colon = address.rfind(':');
  if (colon == std::string::npos) return base::Fail("address " + address + " has no port");
  HostAndPort hp;
  hp.host = address.substr(0, colon);
  if (hp.host.size() >= 2 && hp.host.front() == '[' && hp.host.back() == ']') {
    hp.host = hp.host.substr(1, hp.host.size() - 2);
  }
  std::string port = address.substr(colon + 1);
  char* end = nullptr;
  long p = std::strtol(port.c_str(), &end, 10);
  if (port.empty() || *end != '\0' || p <= 0 || p > 65535) return base::Fail("address " + address + " has a bad port");
  hp.port = static_cast<int>(p);
  return hp;
}

// A TCP connection; `timeout` of zero waits as long as the system does.
base::Result<int> ConnectTcp(const HostAndPort& to, std::chrono::milliseconds timeout) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string where = to.host + ":" + std::to_string(to.port);
  if (int rc = ::getaddrinfo(to.host.c_str(), std::to_string(to.port).c_str(), &hints, &found); rc != 0) {
    return base::Fail("cannot resolve " + to.host + ": " + ::gai_strerror(rc));
  }
  std::string last = "no address";
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      last = base::ErrnoText(errno);
      continue;
    }
    int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int ready;
      do {
        ready = ::poll(&p, 1, timeout.count() > 0 ? static_cast<int>(timeout.count()) : -1);
      } while (ready < 0 && errno == EINTR);
      if (ready == 0) {
        ::close(fd);
        ::freeaddrinfo(found);
        return base::Fail("connecting to " + where + " timed out after " + base::timefmt::FormatDuration(timeout));
      }
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      rc = err == 0 ? 0 : -1;
      errno = err;
    }
    if (rc == 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      ::freeaddrinfo(found);
      return fd;
    }
    last = base::ErrnoText(errno);
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return base::Fail("cannot connect to " + where + ": " + last);
}

// The handshake and the login over `fd`, which the library takes over.
base::Result<ClientConn> Handshake(int fd, std::unique_ptr<Stream> transport, const HostAndPort& to,
                                   const ClientConfig& config) {
  ssh_session s = ssh_new();
  if (s == nullptr) {
    ::close(fd);
    return base::Fail("the SSH library could not make a session");
  }
  auto fail = [&](base::Error e) -> base::Result<ClientConn> {
    if (ssh_is_connected(s)) ssh_disconnect(s);
    ssh_free(s);
    return base::Fail(std::move(e));
  };
  // Only what is set here counts: no configuration files of the user or
  // the system, no key files, no known-hosts files of the library's own.
  bool no = false;
  ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &no);
  ssh_options_set(s, SSH_OPTIONS_HOST, to.host.c_str());
  ssh_options_set(s, SSH_OPTIONS_PORT, &to.port);
  ssh_options_set(s, SSH_OPTIONS_USER, config.User.c_str());
  ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
  ssh_options_set(s, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
  long seconds = std::max<long>(1, static_cast<long>((config.HandshakeTimeout.count() + 999) / 1000));
  ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &seconds);
  if (!config.HostKey.KeyTypes.empty()) {
    std::string algorithms = detail::HostKeyAlgorithms(config.HostKey.KeyTypes);
    ssh_options_set(s, SSH_OPTIONS_HOSTKEYS, algorithms.c_str());
  }
  socket_t sock = fd;
  ssh_options_set(s, SSH_OPTIONS_FD, &sock);
  if (ssh_connect(s) != SSH_OK) return fail(detail::LibraryError(s, "the SSH handshake failed"));

  ssh_key serverKey = nullptr;
  if (ssh_get_server_publickey(s, &serverKey) != SSH_OK) {
    return fail(detail::LibraryError(s, "the server presented no host key"));
  }
  auto key = detail::ToHostPublicKey(serverKey);
  ssh_key_free(serverKey);
  if (!key) return fail(key.error());
  std::string hostPort = to.host + ":" + std::to_string(to.port);
  if (!config.HostKey.Verify) return fail(base::Error("no host-key check is set for " + hostPort));
  if (auto ok = config.HostKey.Verify(hostPort, *key); !ok) return fail(ok.error());

  if (config.Auth.empty()) return fail(base::Error("no way to log in is set for " + hostPort));
  for (const auto& method : config.Auth) {
    int rc;
    const char* how;
    if (method.Key) {
      rc = ssh_userauth_publickey(s, nullptr, static_cast<const privateKey&>(*method.Key).key);
      how = "key";
    } else {
      rc = ssh_userauth_password(s, nullptr, method.Password.c_str());
      how = "password";
    }
    if (rc == SSH_AUTH_SUCCESS) return std::make_shared<Core>(s, std::move(transport));
    if (rc == SSH_AUTH_ERROR) return fail(detail::LibraryError(s, "the login failed"));
    if (&method == &config.Auth.back()) {
      return fail(base::Error("the server refused the login of " + config.User + " with the " + how));
    }
  }
  return fail(base::Error("the login failed"));
}

void WakeFd(int fd) {
  std::uint64_t one = 1;
  while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

// A forwarded connection: a socket pair whose far end a pump thread joins
// to the channel, in both directions, until either side ends.
class forwardStream : public Stream {
 public:
  forwardStream(std::shared_ptr<detail::Channel> ch, int local, int pumpEnd)
      : ch_(std::move(ch)), local_(local), pumpEnd_(pumpEnd), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    pump_ = std::thread([this] { Pump(); });
  }
  ~forwardStream() override {
    stop_ = true;
    WakeFd(wake_);
    pump_.join();
    ::close(local_);
    ::close(pumpEnd_);
    ::close(wake_);
  }
  int Fd() const override { return local_; }

 private:
  void Pump() {
    constexpr std::size_t kMax = 256 * 1024;
    std::string toLocal, toRemote;
    bool localEof = false, remoteEof = false, shutWr = false;
    auto& core = *ch_->core;
    std::unique_lock lock(core.Mutex());
    core.AddWaker(wake_);
    char buf[32768];
    while (!stop_) {
      bool moved = false;
      // Channel to socket.
      while (!remoteEof && toLocal.size() < kMax) {
        int n = ssh_channel_read_nonblocking(ch_->ch, buf, sizeof buf, 0);
        if (n > 0) {
          toLocal.append(buf, static_cast<std::size_t>(n));
          moved = true;
        } else {
          if (n == SSH_EOF || n == SSH_ERROR || ch_->remoteClosed || ssh_channel_is_closed(ch_->ch)) remoteEof = true;
          break;
        }
      }
      // Socket to channel, within the far side's window.
      if (!toRemote.empty() && !ch_->remoteClosed) {
        uint32_t room = ssh_channel_window_size(ch_->ch);
        if (room > 0) {
          int n = ssh_channel_write(ch_->ch, toRemote.data(),
                                    static_cast<uint32_t>(std::min<std::size_t>(toRemote.size(), room)));
          if (n < 0) break;
          toRemote.erase(0, static_cast<std::size_t>(n));
          moved = moved || n > 0;
        }
      }
      if (localEof && toRemote.empty() && !ch_->eofSent && !ch_->remoteClosed) {
        ch_->eofSent = true;
        ssh_channel_send_eof(ch_->ch);
      }
      if (core.Unusable()) break;
      short sshEvents = POLLIN;
      if (ssh_get_poll_flags(core.Session()) & SSH_WRITE_PENDING) sshEvents |= POLLOUT;
      int sshFd = ssh_get_fd(core.Session());
      lock.unlock();

      if (!toLocal.empty()) {
        ssize_t n = ::send(pumpEnd_, toLocal.data(), toLocal.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
          toLocal.erase(0, static_cast<std::size_t>(n));
          moved = true;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
          lock.lock();
          break;
        }
      }
      if (remoteEof && toLocal.empty() && !shutWr) {
        ::shutdown(pumpEnd_, SHUT_WR);
        shutWr = true;
      }
      if (!localEof && toRemote.size() < kMax) {
        ssize_t n = ::recv(pumpEnd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
          toRemote.append(buf, static_cast<std::size_t>(n));
          moved = true;
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          localEof = true;
          moved = true;
        }
      }
      if (remoteEof && shutWr && (localEof || ch_->remoteClosed)) {
        lock.lock();
        break;
      }
      if (!moved) {
        short localEvents = 0;
        if (!localEof && toRemote.size() < kMax) localEvents |= POLLIN;
        if (!toLocal.empty()) localEvents |= POLLOUT;
        pollfd fds[3] = {{sshFd, sshEvents, 0}, {pumpEnd_, localEvents, 0}, {wake_, POLLIN, 0}};
        while (::poll(fds, 3, -1) < 0 && errno == EINTR) {
        }
        std::uint64_t v;
        (void)!::read(wake_, &v, sizeof v);
        lock.lock();
        if (fds[0].revents != 0) (void)core.ProcessPending();
      } else {
        lock.lock();
      }
    }
    core.RemoveWaker(wake_);
    lock.unlock();
    // The next connection sees its stream end.
    ::shutdown(pumpEnd_, SHUT_RDWR);
  }

  std::shared_ptr<detail::Channel> ch_;
  int local_;
  int pumpEnd_;
  int wake_;
  std::atomic<bool> stop_{false};
  std::thread pump_;
};

class remoteClient : public Client {
 public:
  explicit remoteClient(std::shared_ptr<Core> core) : core_(std::move(core)) {}

  base::Status Close() override { return core_->Close(); }
  std::shared_ptr<Core> CryptoSshClient() override { return core_; }

  base::Result<std::unique_ptr<Stream>> Dial(const std::string& network, const std::string& address) override {
    if (network != "tcp") return base::Fail("network " + network + " is not supported");
    auto to = SplitHostPort(address);
    if (!to) return std::unexpected(to.error());
    auto ch = std::make_shared<detail::Channel>(core_);
    auto opened = core_->Run([&](ssh_session s) -> base::Status {
      if (auto made = ch->Make(s); !made) return made;
      if (ssh_channel_open_forward(ch->ch, to->host.c_str(), to->port, "127.0.0.1", 22) != SSH_OK) {
        return base::Fail(detail::LibraryError(s, "the server refused to forward a connection"));
      }
      return {};
    });
    if (!opened) return std::unexpected(opened.error());
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      return base::Fail(base::SysError("socketpair", errno));
    }
    return std::make_unique<forwardStream>(std::move(ch), pair[0], pair[1]);
  }

  base::Result<std::shared_ptr<Session>> NewSession() override {
    auto ch = std::make_shared<detail::Channel>(core_);
    auto opened = core_->Run([&](ssh_session s) -> base::Status {
      if (auto made = ch->Make(s); !made) return made;
      if (ssh_channel_open_session(ch->ch) != SSH_OK) {
        return base::Fail(detail::LibraryError(s, "the server refused to open a session"));
      }
      return {};
    });
    if (!opened) return std::unexpected(opened.error());
    return detail::NewRemoteSession(std::move(ch));
  }

 private:
  std::shared_ptr<Core> core_;
};

class remoteSsh : public RemoteSsh {
 public:
  base::Result<std::shared_ptr<Client>> Dial(const std::string& network, const std::string& address,
                                             const ClientConfig& config) override {
    if (network != "tcp") return base::Fail("network " + network + " is not supported");
    auto to = SplitHostPort(address);
    if (!to) return std::unexpected(to.error());
    auto fd = ConnectTcp(*to, config.Timeout);
    if (!fd) return std::unexpected(fd.error());
    auto conn = Handshake(*fd, nullptr, *to, config);
    if (!conn) return std::unexpected(conn.error());
    return NewClient(std::move(*conn));
  }

  std::shared_ptr<Client> NewClient(ClientConn connection) override {
    return std::make_shared<remoteClient>(std::move(connection));
  }

  base::Result<ClientConn> NewClientConn(std::unique_ptr<Stream> stream, const std::string& address,
                                         const ClientConfig& config) override {
    auto to = SplitHostPort(address);
    if (!to) return std::unexpected(to.error());
    // The library closes the descriptor it is given; the stream keeps its own.
    int fd = ::fcntl(stream->Fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return base::Fail(base::SysError("dup", errno));
    return Handshake(fd, std::move(stream), *to, config);
  }

  base::Result<PrivateKeyPtr> ParsePrivateKey(const std::string& pem) override {
    ssh_key key = nullptr;
    if (ssh_pki_import_privkey_base64(pem.c_str(), nullptr, nullptr, nullptr, &key) != SSH_OK || key == nullptr) {
      return base::Fail("the key is not a private key in a form this program reads, or it needs a passphrase");
    }
    return std::make_shared<const privateKey>(key);
  }
};

}  // namespace

std::shared_ptr<RemoteSsh> NewRemoteSsh() { return std::make_shared<remoteSsh>(); }

}  // namespace vytrig::remote::remote_ssh
