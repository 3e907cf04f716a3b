// The view of the callback server's configuration that operation handlers
// and test runs get: where the server listens, the process's secret, the
// loggers and, in debug mode, the shared debug context. Read-only; safe
// from any thread.
#pragma once

#include <memory>
#include <string>

#include "vytrig/logger/logger.h"
#include "vytrig/vytserver/runtypes/run_context.h"

namespace vytrig::vytserver::config {

class ServerNetworkConfig {
 public:
  virtual ~ServerNetworkConfig() = default;
  virtual logger::LoggerPtr ConsoleLogger() const = 0;
  // Absent outside debug mode.
  virtual std::shared_ptr<runtypes::RunContext> DebugContext() const = 0;
  virtual logger::LoggerPtr FileLogger() const = 0;
  virtual bool IsDebugMode() const = 0;
  // 0 until the server listens.
  virtual int ListeningPort() const = 0;
  virtual const std::string& Secret() const = 0;
};

}  // namespace vytrig::vytserver::config
