#include "vytrig/vytserver/handlers/executeOnDeviceHandler/v1/types/types.h"

#include <chrono>

#include "base/base64/base64.h"
#include "base/timefmt/timefmt.h"

namespace vytrig::vytserver::handlers::executeOnDeviceHandler::v1::types {

void ExecuteOnDeviceRequest::Decode(vytrig::common::httprest::FieldReader& in) {
  RequestBase::Decode(in);
  DecodeDevice(in);
  in.Object("command", [this](vytrig::common::httprest::FieldReader& c) {
    c.String("commandLine", Command.CommandLine);
    c.StringMap("envVars", Command.EnvVars);
    c.Int64("timeout", Command.Timeout);
  });
  in.Bytes("stdin", StdIn);
}

base::Status ExecuteOnDeviceResponseWrapper::Encode(nlohmann::ordered_json& out) const {
  if (auto st = common::v1::types::ResponseBase::Encode(out); !st) return st;
  if (!Data) return {};
  nlohmann::ordered_json d;
  d["stdout"] = base::base64::Encode(Data->StdOut);
  d["stderr"] = base::base64::Encode(Data->StdErr);
  d["exitCode"] = Data->ExitCode;
  d["timedOut"] = Data->TimedOut;
  out["data"] = std::move(d);
  return {};
}

std::string CommandText(const ExecuteOnDeviceCommand& command) {
  std::string vars;
  for (const auto& [name, value] : command.EnvVars) {
    if (!vars.empty()) vars += ' ';
    vars += name + ":" + value;
  }
  return "{" + command.CommandLine + " map[" + vars + "] " +
         base::timefmt::FormatDuration(std::chrono::nanoseconds(command.Timeout)) + "}";
}

}  // namespace vytrig::vytserver::handlers::executeOnDeviceHandler::v1::types
