#include "vytrig/vytserver/handlers/executeOnDeviceHandler/v1/handler.h"

namespace vytrig::vytserver::handlers::executeOnDeviceHandler::v1 {

namespace httprest = vytrig::common::httprest;

Handler::Handler(std::shared_ptr<config::ServerConfig> serverConfig)
    : DeviceHandlerBase(common::v1::types::MakeServerHandlerBase(
                            *serverConfig, [] { return std::make_unique<Session>(); },
                            [] { return std::make_unique<types::ExecuteOnDeviceRequest>(); }),
                        serverConfig) {}

base::Status Handler::Validate(httprest::HttpSessionBase& state, httprest::HttpRequestBase& request) {
  auto& s = httprest::SessionAs<Session>(state);
  auto& r = httprest::RequestAs<types::ExecuteOnDeviceRequest>(request);
  auto runner = ConnectableManager().GetShellRunner(r.UniqueId, r.DeviceName);
  if (!runner) return std::unexpected(runner.error());
  s.deviceRunner = std::move(*runner);
  return {};
}

httprest::ProcessResult Handler::Process(httprest::HttpSessionBase& state, httprest::HttpRequestBase& request) {
  auto& s = httprest::SessionAs<Session>(state);
  auto& r = httprest::RequestAs<types::ExecuteOnDeviceRequest>(request);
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

std::shared_ptr<Handler> NewHandler(std::shared_ptr<config::ServerConfig> serverConfig) {
  return std::make_shared<Handler>(std::move(serverConfig));
}

}  // namespace vytrig::vytserver::handlers::executeOnDeviceHandler::v1
