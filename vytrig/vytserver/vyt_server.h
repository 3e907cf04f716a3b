// The runner's callback server: one per process, serving the operation
// table on 127.0.0.1 to test-case processes. The configuration, handlers and
// routes live as long as the server; only the listener comes and goes.
// StartListening and StopListening are called from the controlling thread
// (the command, the early-exit manager); requests run on connection threads.
#pragma once

#include <memory>
#include <mutex>

#include "base/httpserver/server.h"
#include "base/result/result.h"
#include "vytrig/vytserver/config/server_config.h"
#include "vytrig/vytserver/runtypes/test_result.h"

namespace vytrig::vytserver {

class VytServer {
 public:
  virtual ~VytServer() = default;
  virtual std::shared_ptr<config::ServerConfig> Config() const = 0;
  // Listens on 127.0.0.1:<port> (0: the system picks) and records the port
  // in the configuration; while already listening it does nothing.
  virtual base::Status StartListening(int port) = 0;
  // Closes the listener; open connections are served until they close.
  // Succeeds when not listening.
  virtual base::Status StopListening() = 0;
};

// A server over the configuration with its routes set up, not listening.
// Its destructor closes every connection and joins every thread.
std::unique_ptr<VytServer> NewVytServer(std::shared_ptr<config::ServerConfig> config,
                                        std::shared_ptr<runtypes::ResultCollector> results);

}  // namespace vytrig::vytserver
