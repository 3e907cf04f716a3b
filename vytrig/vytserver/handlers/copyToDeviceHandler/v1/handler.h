// copyToDevice: copies a file or a folder of the runner's machine to a
// device of the test run through its shell runner. Everything wrong with
// the request (a relative or missing source, an empty target, a source
// that is neither file nor folder, a device without shell access) is a 400
// before anything is copied. Read-only after construction; serves many
// requests at once.
#pragma once

#include <memory>

#include "vytrig/vytserver/handlers/common/v1/devicehandler/device_handler.h"
#include "vytrig/vytserver/handlers/common/v1/operation/operation.h"
#include "vytrig/vytserver/handlers/copyToDeviceHandler/v1/types/types.h"

namespace vytrig::vytserver::handlers::copyToDeviceHandler::v1 {

struct Session : vytrig::common::httprest::HttpSessionBase {
  std::shared_ptr<device::connectivity::ShellRunner> deviceRunner;
};

class Handler
    : public common::v1::operation::Operation<types::CopyToDeviceRequest,
                                              Session,
                                              common::v1::devicehandler::DeviceHandlerBase> {
 public:
  using Operation::Operation;

 protected:
  base::Status Validate(Session& s, types::CopyToDeviceRequest& r) override;
  vytrig::common::httprest::ProcessResult Process(Session& s, types::CopyToDeviceRequest& r) override;
};

inline constexpr common::v1::operation::HandlerMaker<Handler> NewHandler{};

}  // namespace vytrig::vytserver::handlers::copyToDeviceHandler::v1
