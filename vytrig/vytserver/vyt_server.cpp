#include "vytrig/vytserver/vyt_server.h"

#include "vytrig/vytserver/handlers/handlers.h"

namespace vytrig::vytserver {

namespace {

base::httpserver::ServerOptions HttpOptions(const config::ServerConfig& config) {
  base::httpserver::ServerOptions o;
  o.OnListenerError = [log = config.FileLogger()](const std::string& why) {
    log->Error("callback server stopped serving: " + why);
  };
  o.OnWriteError = [log = config.FileLogger()](const base::httpserver::Request&, const std::string& why) {
    log->Error("failed to write http response", {logger::F("error", why)});
  };
  return o;
}

class vytServer : public VytServer {
 public:
  explicit vytServer(std::shared_ptr<config::ServerConfig> config)
      : config_(std::move(config)), http_(HttpOptions(*config_)) {}
  ~vytServer() override { http_.Stop(); }

  void setupRoutes(std::shared_ptr<runtypes::ResultCollector> results) {
    for (auto& h : handlers::MakeHandlers(config_, std::move(results))) {
      auto handler = h.Handler;
      http_.Handle(base::httpserver::kAnyMethod, h.Endpoint(),
                   [handler](const base::httpserver::Request& r) { return handler->ServeHTTP(r); });
    }
  }

  std::shared_ptr<config::ServerConfig> Config() const override { return config_; }

  base::Status StartListening(int port) override {
    std::lock_guard lock(mu_);
    if (http_.IsListening()) return {};
    if (port < 0 || port > 65535) return base::Fail("listen tcp 127.0.0.1:" + std::to_string(port) + ": invalid port");
    auto bound = http_.Listen(static_cast<std::uint16_t>(port));
    if (!bound) return std::unexpected(bound.error());
    config_->SetListeningPort(*bound);
    return {};
  }

  base::Status StopListening() override {
    std::lock_guard lock(mu_);
    return http_.CloseListener();
  }

 private:
  std::shared_ptr<config::ServerConfig> config_;
  std::mutex mu_;  // orders StartListening against StopListening
  base::httpserver::Server http_;
};

}  // namespace

std::unique_ptr<VytServer> NewVytServer(std::shared_ptr<config::ServerConfig> config,
                                        std::shared_ptr<runtypes::ResultCollector> results) {
  auto server = std::make_unique<vytServer>(std::move(config));
  server->setupRoutes(std::move(results));
  return server;
}

}  // namespace vytrig::vytserver
