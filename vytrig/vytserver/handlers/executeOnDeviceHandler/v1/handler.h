// executeOnDevice: runs one command line on a device of the test run
// through its shell runner (container or SSH). A command that fails or
// runs out of time is still a 200 answer with its outputs, exit code and a
// message; only a failure to run it is a 500. Read-only after
// construction; serves many requests at once.
#pragma once

#include <memory>

#include "vytrig/vytserver/handlers/common/v1/devicehandler/device_handler.h"
#include "vytrig/vytserver/handlers/common/v1/operation/operation.h"
#include "vytrig/vytserver/handlers/executeOnDeviceHandler/v1/types/types.h"

namespace vytrig::vytserver::handlers::executeOnDeviceHandler::v1 {

struct Session : vytrig::common::httprest::HttpSessionBase {
  std::shared_ptr<device::connectivity::ShellRunner> deviceRunner;
};

class Handler
    : public common::v1::operation::Operation<types::ExecuteOnDeviceRequest,
                                              Session,
                                              common::v1::devicehandler::DeviceHandlerBase> {
 public:
  using Operation::Operation;

 protected:
  base::Status Validate(Session& s, types::ExecuteOnDeviceRequest& r) override;
  vytrig::common::httprest::ProcessResult Process(Session& s, types::ExecuteOnDeviceRequest& r) override;
};

inline constexpr common::v1::operation::HandlerMaker<Handler> NewHandler{};

}  // namespace vytrig::vytserver::handlers::executeOnDeviceHandler::v1
