#include "vytrig/vytserver/handlers/executeOnDeviceHandler/v1/handler.h"

namespace vytrig::vytserver::handlers::executeOnDeviceHandler::v1 {

namespace httprest = vytrig::common::httprest;

base::Status Handler::Validate(Session& s, types::ExecuteOnDeviceRequest& r) {
  auto runner = ConnectableManager().GetShellRunner(r.UniqueId, r.DeviceName);
  if (!runner) return std::unexpected(runner.error());
  s.deviceRunner = std::move(*runner);
  return {};
}

httprest::ProcessResult Handler::Process(Session& s, types::ExecuteOnDeviceRequest& r) {
  auto response = s.deviceRunner->ExecuteOnDevice(r, ServerConfig()->FileLogger());
  if (!response) return {nullptr, response.error()};
  auto res = std::make_unique<types::ExecuteOnDeviceResponseWrapper>();
  const std::string command = types::CommandText(r.Command);
  if (response->TimedOut) {
    res->ErrorMessage = "Command '" + command + "' timed out.";
  } else if (response->ExitCode != 0) {
    res->ErrorMessage = "Command '" + command + "' exited with code " + std::to_string(response->ExitCode) +
                        ". Error output: " + response->StdErr + ".";
  }
  res->Data = std::move(*response);
  return {std::move(res), std::nullopt};
}

}  // namespace vytrig::vytserver::handlers::executeOnDeviceHandler::v1
