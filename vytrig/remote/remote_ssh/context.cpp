#include "vytrig/remote/remote_ssh/context.h"

#include "vytrig/remote/remote_ssh/known_hosts.h"

namespace vytrig::remote::remote_ssh {

namespace {

class deviceSshContext : public SshContext {
 public:
  deviceSshContext(remote_ssh::SshInfo target, std::vector<remote_ssh::SshInfo> proxyHosts,
                   std::shared_ptr<RemoteSsh> rssh, ContextOptions options)
      : target_(std::move(target)), proxyHosts_(std::move(proxyHosts)), rssh_(std::move(rssh)) {
    knownHosts_ = options.KnownHostsPath.empty() ? detail::DefaultKnownHostsPath() : options.KnownHostsPath;
  }

  base::Result<std::shared_ptr<Client>> SshClient(std::chrono::milliseconds perDialTimeout) override {
    std::vector<const remote_ssh::SshInfo*> hops;
    for (const auto& h : proxyHosts_) hops.push_back(&h);
    hops.push_back(&target_);
    std::shared_ptr<Client> previous;
    // A failure part-way closes the hops reached so far.
    auto fail = [&](base::Error e) -> base::Result<std::shared_ptr<Client>> {
      if (previous) (void)previous->Close();
      return base::Fail(std::move(e));
    };
    for (const auto* hop : hops) {
      auto config = ClientConfigFor(*hop, perDialTimeout);
      if (!config) return fail(config.error());
      std::string address = HostPort(*hop);
      if (!previous) {
        auto client = rssh_->Dial("tcp", address, *config);
        if (!client) {
          return fail(base::Error("failed to connect to target host <" + hop->Address + "> with error " +
                                  client.error().What()));
        }
        previous = std::move(*client);
        continue;
      }
      auto stream = previous->Dial("tcp", address);
      if (!stream) {
        return fail(base::Error("failed to connect to proxy host <" + hop->Address + "> with error " +
                                stream.error().What()));
      }
      auto conn = rssh_->NewClientConn(std::move(*stream), address, *config);
      if (!conn) {
        return fail(base::Error("failed to connect to target via proxy host <" + hop->Address + "> with error " +
                                conn.error().What()));
      }
      // The new client holds the one before it through its stream.
      previous = rssh_->NewClient(std::move(*conn));
    }
    return previous;
  }

  remote_ssh::SshInfo SshInfo() const override { return target_; }

 private:
  base::Result<ClientConfig> ClientConfigFor(const remote_ssh::SshInfo& hop,
                                             std::chrono::milliseconds perDialTimeout) const {
    ClientConfig c;
    c.User = hop.User;
    c.Timeout = perDialTimeout;
    int port = hop.Port == 0 ? 22 : hop.Port;
    c.HostKey = hop.PublicKey ? detail::PinnedKeyCallback(*hop.PublicKey)
                              : detail::KnownHostsCallback(knownHosts_, hop.Address, port);
    if (!hop.KeyPem.empty()) {
      auto key = rssh_->ParsePrivateKey(hop.KeyPem);
      if (!key) {
        return base::Fail("fail to parse private key for host: " + hop.Address + " with error " +
                          key.error().What());
      }
      c.Auth = {AuthMethod{*key, ""}};
    } else if (!hop.Password.empty()) {
      c.Auth = {AuthMethod{nullptr, hop.Password}};
    } else {
      return base::Fail("either password or private key is required for for host: " + hop.Address);
    }
    return c;
  }

  remote_ssh::SshInfo target_;
  std::vector<remote_ssh::SshInfo> proxyHosts_;
  std::shared_ptr<RemoteSsh> rssh_;
  std::string knownHosts_;
};

}  // namespace

std::shared_ptr<SshContext> NewDeviceSshContext(SshInfo target, std::vector<SshInfo> proxyHosts,
                                                std::shared_ptr<RemoteSsh> remoteSsh, ContextOptions options) {
  return std::make_shared<deviceSshContext>(std::move(target), std::move(proxyHosts), std::move(remoteSsh),
                                            std::move(options));
}

}  // namespace vytrig::remote::remote_ssh
