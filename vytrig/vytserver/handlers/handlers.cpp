#include "vytrig/vytserver/handlers/handlers.h"

#include <fmt/format.h>

#include "vytrig/vytserver/handlers/copyToDeviceHandler/v1/handler.h"
#include "vytrig/vytserver/handlers/executeOnDeviceHandler/v1/handler.h"
#include "vytrig/vytserver/handlers/executeOnHostHandler/v1/handler.h"
#include "vytrig/vytserver/handlers/getContextValueHandler/v1/handler.h"
#include "vytrig/vytserver/handlers/getDeviceListHandler/v1/handler.h"
#include "vytrig/vytserver/handlers/pollForNotificationsHandler/v1/handler.h"
#include "vytrig/vytserver/handlers/readFromDeviceHandler/v1/handler.h"
#include "vytrig/vytserver/handlers/sendResultHandler/v1/handler.h"
#include "vytrig/vytserver/handlers/setContextValueHandler/v1/handler.h"

namespace vytrig::vytserver::handlers {

std::string VersionedHandler::Endpoint() const { return fmt::format("/{}/v{}", OperationName, ApiVersion); }

std::vector<VersionedHandler> MakeHandlers(const std::shared_ptr<config::ServerConfig>& serverConfig,
                                           std::shared_ptr<runtypes::ResultCollector> results) {
  return {
      {"executeOnHost", 1, executeOnHostHandler::v1::NewHandler(serverConfig)},
      {"executeOnDevice", 1, executeOnDeviceHandler::v1::NewHandler(serverConfig)},
      {"getContextValue", 1, getContextValueHandler::v1::NewHandler(serverConfig)},
      {"setContextValue", 1, setContextValueHandler::v1::NewHandler(serverConfig)},
      {"getDeviceList", 1, getDeviceListHandler::v1::NewHandler(serverConfig)},
      {"copyToDevice", 1, copyToDeviceHandler::v1::NewHandler(serverConfig)},
      {"readFromDevice", 1, readFromDeviceHandler::v1::NewHandler(serverConfig)},
      {"sendResult", 1, sendResultHandler::v1::NewHandler(serverConfig, std::move(results))},
      {"pollForNotifications", 1, pollForNotificationsHandler::v1::NewHandler(serverConfig)},
  };
}

}  // namespace vytrig::vytserver::handlers
