// Records of the readFromDevice operation: the serial step a test case asks
// for ("Open", "Read", "Close") and the bytes a read brought. Plain values,
// one per request.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "vytrig/vytserver/handlers/common/v1/types/types.h"

namespace vytrig::vytserver::handlers::readFromDeviceHandler::v1::types {

struct ReadFromDeviceRequest : common::v1::types::RequestBase, common::v1::types::DeviceRequest {
  std::string Command;  // "command": one of SupportedCommands, case counts
  void Decode(vytrig::common::httprest::FieldReader& in) override;
};

inline constexpr std::array<const char*, 3> SupportedCommands = {"Open", "Read", "Close"};

struct ReadFromDeviceResponse {
  // "bytes", base64 on the wire: null when absent (the answers to "Open"
  // and "Close"), empty text when a read received nothing.
  std::optional<std::string> Bytes;
  bool Eof = false;  // "eof": the read ended without data (EOF is a C macro)
};

struct ReadFromDeviceResponseWrapper : common::v1::types::ResponseBase {
  std::optional<ReadFromDeviceResponse> Data;  // "data"
  base::Status Encode(nlohmann::ordered_json& out) const override;
};

}  // namespace vytrig::vytserver::handlers::readFromDeviceHandler::v1::types
