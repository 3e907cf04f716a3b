// getDeviceList: tells a test case which device under test and which
// resource devices its test run holds, with each resource device's pool
// features, so that it can name them in later device operations. Only
// reads records; opens no connection. Read-only after construction;
// serves many requests at once.
#pragma once

#include <memory>
#include <vector>

#include "vytrig/vytserver/handlers/common/v1/devicehandler/device_handler.h"
#include "vytrig/vytserver/handlers/common/v1/operation/operation.h"
#include "vytrig/vytserver/handlers/getDeviceListHandler/v1/types/types.h"

namespace vytrig::vytserver::handlers::getDeviceListHandler::v1 {

class Handler
    : public common::v1::operation::Operation<types::GetDeviceListRequest,
                                              vytrig::common::httprest::HttpSessionBase,
                                              common::v1::devicehandler::DeviceHandlerBase> {
 public:
  using Operation::Operation;

 protected:
  vytrig::common::httprest::ProcessResult Process(vytrig::common::httprest::HttpSessionBase& s,
                                                  types::GetDeviceListRequest& r) override;
};

inline constexpr common::v1::operation::HandlerMaker<Handler> NewHandler{};

// One entry per resource device in the given order, with its pool's
// features; null features when the pool has none.
std::vector<types::ResourceDeviceInfo> globalResourceDeviceToResourceDeviceInfo(
    const std::vector<vytrig::device::types::GlobalResourceDevice>& resourceDevices);

}  // namespace vytrig::vytserver::handlers::getDeviceListHandler::v1
