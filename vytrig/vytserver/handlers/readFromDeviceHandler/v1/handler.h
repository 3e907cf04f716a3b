// readFromDevice: opens, reads and closes the serial console of a device of
// the test run through its serial runner, one step per request. The port
// stays open between requests in the device's connection. Read-only after
// construction; serves many requests at once (reads of one port are
// expected one at a time).
#pragma once

#include <memory>

#include "vytrig/vytserver/handlers/common/v1/devicehandler/device_handler.h"
#include "vytrig/vytserver/handlers/common/v1/operation/operation.h"
#include "vytrig/vytserver/handlers/readFromDeviceHandler/v1/types/types.h"

namespace vytrig::vytserver::handlers::readFromDeviceHandler::v1 {

struct Session : vytrig::common::httprest::HttpSessionBase {
  std::shared_ptr<device::connectivity::SerialRunner> deviceRunner;
};

class Handler
    : public common::v1::operation::Operation<types::ReadFromDeviceRequest,
                                              Session,
                                              common::v1::devicehandler::DeviceHandlerBase> {
 public:
  using Operation::Operation;

 protected:
  base::Status Validate(Session& s, types::ReadFromDeviceRequest& r) override;
  vytrig::common::httprest::ProcessResult Process(Session& s, types::ReadFromDeviceRequest& r) override;
};

inline constexpr common::v1::operation::HandlerMaker<Handler> NewHandler{};

}  // namespace vytrig::vytserver::handlers::readFromDeviceHandler::v1
