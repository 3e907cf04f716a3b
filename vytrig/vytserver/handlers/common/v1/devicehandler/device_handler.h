// The base of the operations that reach a test run's devices: a callback
// handler holding the connectable manager of the server's configuration,
// or, when the runner was set up without one, a manager that refuses every
// request. Read-only after construction; serves many requests at once.
#pragma once

#include <memory>

#include "vytrig/vytserver/device/connectable/connectable.h"
#include "vytrig/vytserver/handlers/common/v1/types/types.h"

namespace vytrig::vytserver::handlers::common::v1::devicehandler {

class DeviceHandlerBase : public types::HandlerBase {
 protected:
  DeviceHandlerBase(vytrig::common::httprest::HandlerOptions options,
                    const std::shared_ptr<config::ServerConfig>& serverConfig)
      : HandlerBase(std::move(options), serverConfig),
        connectableManager_(serverConfig->ConnectableManager() ? serverConfig->ConnectableManager()
                                                               : device::connectable::NewNoDevicesManager()) {}

  device::connectable::Manager& ConnectableManager() const { return *connectableManager_; }

 private:
  std::shared_ptr<device::connectable::Manager> connectableManager_;
};

}  // namespace vytrig::vytserver::handlers::common::v1::devicehandler
