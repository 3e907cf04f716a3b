// Records of the executeOnDevice operation: one command line for a device's
// shell with its environment, standard input and time limit, and what it
// printed and how it ended. Plain values, one per request.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "vytrig/vytserver/handlers/common/v1/types/types.h"

namespace vytrig::vytserver::handlers::executeOnDeviceHandler::v1::types {

struct ExecuteOnDeviceCommand {
  std::string CommandLine;                     // "commandLine"
  std::map<std::string, std::string> EnvVars;  // "envVars"
  std::int64_t Timeout = 0;                    // "timeout", nanoseconds; 0 or less: no limit
};

struct ExecuteOnDeviceRequest : common::v1::types::RequestBase, common::v1::types::DeviceRequest {
  ExecuteOnDeviceCommand Command;  // "command"
  std::string StdIn;               // "stdin", base64 on the wire
  void Decode(vytrig::common::httprest::FieldReader& in) override;
};

struct ExecuteOnDeviceResponse {
  std::string StdOut;  // "stdout", base64 on the wire
  std::string StdErr;  // "stderr", base64 on the wire
  int ExitCode = 0;    // "exitCode"
  bool TimedOut = false;  // "timedOut"
};

struct ExecuteOnDeviceResponseWrapper : common::v1::types::ResponseBase {
  std::optional<ExecuteOnDeviceResponse> Data;  // "data"
  base::Status Encode(nlohmann::ordered_json& out) const override;
};

// The command as the answers' messages show it:
// "{<commandLine> map[<name>:<value> ...] <timeout>}", names in order.
std::string CommandText(const ExecuteOnDeviceCommand& command);

}  // namespace vytrig::vytserver::handlers::executeOnDeviceHandler::v1::types
