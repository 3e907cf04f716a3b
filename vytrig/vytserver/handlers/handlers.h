// The callback API's operation table: each operation's name, version and
// handler, served at "/<name>/v<version>". Built once per server from its
// configuration; read-only afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vytrig/common/httprest/handler.h"
#include "vytrig/vytserver/config/server_config.h"
#include "vytrig/vytserver/runtypes/test_result.h"

namespace vytrig::vytserver::handlers {

struct VersionedHandler {
  std::string OperationName;
  int ApiVersion = 1;
  std::shared_ptr<vytrig::common::httprest::HttpHandler> Handler;

  std::string Endpoint() const;
};

// The operations in table order. `results` receives what sendResult
// accepts (the test-level reporter over the suite reporter).
std::vector<VersionedHandler> MakeHandlers(const std::shared_ptr<config::ServerConfig>& serverConfig,
                                           std::shared_ptr<runtypes::ResultCollector> results);

}  // namespace vytrig::vytserver::handlers
