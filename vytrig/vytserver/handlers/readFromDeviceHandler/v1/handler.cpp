#include "vytrig/vytserver/handlers/readFromDeviceHandler/v1/handler.h"

#include <algorithm>

namespace vytrig::vytserver::handlers::readFromDeviceHandler::v1 {

namespace httprest = vytrig::common::httprest;

Handler::Handler(std::shared_ptr<config::ServerConfig> serverConfig)
    : DeviceHandlerBase(common::v1::types::MakeServerHandlerBase(
                            *serverConfig, [] { return std::make_unique<Session>(); },
                            [] { return std::make_unique<types::ReadFromDeviceRequest>(); }),
                        serverConfig) {}

base::Status Handler::Validate(httprest::HttpSessionBase& state, httprest::HttpRequestBase& request) {
  auto& s = httprest::SessionAs<Session>(state);
  auto& r = httprest::RequestAs<types::ReadFromDeviceRequest>(request);
  const auto& supported = types::SupportedCommands;
  if (std::none_of(supported.begin(), supported.end(), [&](const char* c) { return r.Command == c; })) {
    return base::Fail("unknown command '" + r.Command + "'");
  }
  auto runner = ConnectableManager().GetSerialRunner(r.UniqueId, r.DeviceName);
  if (!runner) return std::unexpected(runner.error());
  s.deviceRunner = std::move(*runner);
  return {};
}

httprest::ProcessResult Handler::Process(httprest::HttpSessionBase& state, httprest::HttpRequestBase& request) {
  auto& s = httprest::SessionAs<Session>(state);
  auto& r = httprest::RequestAs<types::ReadFromDeviceRequest>(request);
  const auto& log = ServerConfig()->FileLogger();
  auto res = std::make_unique<types::ReadFromDeviceResponseWrapper>();
  if (r.Command == "Read") {
    auto read = s.deviceRunner->Read(log);
    if (!read) return {nullptr, read.error()};
    res->Data = std::move(*read);
    return {std::move(res), std::nullopt};
  }
  base::Status step;
  if (r.Command == "Open") {
    step = s.deviceRunner->Open(log);
  } else if (r.Command == "Close") {
    step = s.deviceRunner->Close(log);
  } else {
    step = base::Fail("unknown command '" + r.Command + "'");
  }
  if (!step) return {nullptr, step.error()};
  res->Data = types::ReadFromDeviceResponse{};
  return {std::move(res), std::nullopt};
}

std::shared_ptr<Handler> NewHandler(std::shared_ptr<config::ServerConfig> serverConfig) {
  return std::make_shared<Handler>(std::move(serverConfig));
}

}  // namespace vytrig::vytserver::handlers::readFromDeviceHandler::v1
