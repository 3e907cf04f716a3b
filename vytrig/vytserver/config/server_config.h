// The callback server's configuration, one per runner process: the secret
// every test case must send, the port actually listened on, the loggers,
// the test-run tracker (absent in debug mode), the connectable manager
// through which device operations reach devices, and the debug context. Shared
// by the server, every handler and every test run; only the port changes,
// through SetListeningPort, and it is read atomically.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "base/result/result.h"
#include "vytrig/vytserver/config/server_network_config.h"
#include "vytrig/vytserver/testRunTracker/test_run_tracker.h"

namespace vytrig::vytserver::device::connectable {
class Manager;
}

namespace vytrig::vytserver::config {

class ServerConfig : public ServerNetworkConfig {
 public:
  logger::LoggerPtr ConsoleLogger() const override { return consoleLogger_; }
  std::shared_ptr<runtypes::RunContext> DebugContext() const override { return debugContext_; }
  logger::LoggerPtr FileLogger() const override { return fileLogger_; }
  bool IsDebugMode() const override { return debugMode_; }
  int ListeningPort() const override { return listeningPort_.load(); }
  const std::string& Secret() const override { return secret_; }
  std::shared_ptr<testRunTracker::TestRunTracker> TestRunTracker() const { return testRunTracker_; }
  // Absent when the runner was made without devices; the device operations
  // then refuse every request.
  std::shared_ptr<device::connectable::Manager> ConnectableManager() const { return connectableManager_; }

  void SetListeningPort(int port) { listeningPort_.store(port); }

 private:
  friend base::Result<std::shared_ptr<ServerConfig>> NewServerConfig(
      logger::LoggerPtr, logger::LoggerPtr, std::shared_ptr<testRunTracker::TestRunTracker>,
      std::shared_ptr<device::connectable::Manager>, std::shared_ptr<runtypes::RunContext>);
  ServerConfig() = default;

  bool debugMode_ = false;
  std::atomic<int> listeningPort_{0};
  std::string secret_;  // never logged
  logger::LoggerPtr consoleLogger_;
  logger::LoggerPtr fileLogger_;
  std::shared_ptr<runtypes::RunContext> debugContext_;
  std::shared_ptr<testRunTracker::TestRunTracker> testRunTracker_;
  std::shared_ptr<device::connectable::Manager> connectableManager_;
};

// Makes a fresh secret (a random version-4 UUID from the system's secure
// source, in its 36-character text form) and a configuration in debug mode
// exactly when no tracker is given. Absent loggers become the default one.
base::Result<std::shared_ptr<ServerConfig>> NewServerConfig(
    logger::LoggerPtr consoleLogger, logger::LoggerPtr fileLogger,
    std::shared_ptr<testRunTracker::TestRunTracker> testRunTracker,
    std::shared_ptr<device::connectable::Manager> connectableManager,
    std::shared_ptr<runtypes::RunContext> debugContext);

// A random version-4 UUID in canonical lower-case text form.
base::Result<std::string> NewSecret();

}  // namespace vytrig::vytserver::config
