// Records of the getDeviceList operation: the device under test and the
// resource devices a test run holds, with each resource device's features.
// Plain values, one per request.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vytrig/vytserver/handlers/common/v1/types/types.h"

namespace vytrig::vytserver::handlers::getDeviceListHandler::v1::types {

using GetDeviceListRequest = common::v1::types::RequestBase;

struct DeviceUnderTestInfo {
  std::string DeviceId;  // "deviceId"
};

struct ResourceFeature {
  std::string Name;     // "name"
  std::string Version;  // "version", empty when the feature has none
};

struct ResourceDeviceInfo {
  std::optional<std::vector<ResourceFeature>> Features;  // "features", null when the pool has none
  std::string DeviceId;                                  // "deviceId"
};

struct GetDeviceListResponseData {
  std::optional<DeviceUnderTestInfo> DeviceUnderTest;  // "deviceUnderTest", null when none
  std::vector<ResourceDeviceInfo> Resources;           // "resources"
};

struct GetDeviceListResponse : common::v1::types::ResponseBase {
  std::optional<GetDeviceListResponseData> Data;  // "data"
  base::Status Encode(nlohmann::ordered_json& out) const override;
};

}  // namespace vytrig::vytserver::handlers::getDeviceListHandler::v1::types
