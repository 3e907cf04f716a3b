// Records of the copyToDevice operation: which file or folder of the
// runner's machine goes where on which device of the run. Plain values,
// one per request.
#pragma once

#include <optional>
#include <string>

#include "vytrig/vytserver/handlers/common/v1/types/types.h"

namespace vytrig::vytserver::handlers::copyToDeviceHandler::v1::types {

struct CopyToDeviceRequest : common::v1::types::RequestBase, common::v1::types::DeviceRequest {
  std::string SourcePath;  // "sourcePath": absolute, on the runner's machine
  std::string TargetPath;  // "targetPath": on the device
  bool UseSudo = false;    // "useSudo": where the transport supports it
  void Decode(vytrig::common::httprest::FieldReader& in) override;
};

// Written as {}.
struct CopyToDeviceResponse {};

struct CopyToDeviceResponseWrapper : common::v1::types::ResponseBase {
  std::optional<CopyToDeviceResponse> Data;  // "data"
  base::Status Encode(nlohmann::ordered_json& out) const override;
};

}  // namespace vytrig::vytserver::handlers::copyToDeviceHandler::v1::types
