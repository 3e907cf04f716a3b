#include "vytrig/vytserver/handlers/readFromDeviceHandler/v1/handler.h"

#include <algorithm>

namespace vytrig::vytserver::handlers::readFromDeviceHandler::v1 {

namespace httprest = vytrig::common::httprest;

base::Status Handler::Validate(Session& s, types::ReadFromDeviceRequest& r) {
  const auto& supported = types::SupportedCommands;
  if (std::none_of(supported.begin(), supported.end(), [&](const char* c) { return r.Command == c; })) {
    return base::Fail("unknown command '" + r.Command + "'");
  }
  auto runner = ConnectableManager().GetSerialRunner(r.UniqueId, r.DeviceName);
  if (!runner) return std::unexpected(runner.error());
  s.deviceRunner = std::move(*runner);
  return {};
}

httprest::ProcessResult Handler::Process(Session& s, types::ReadFromDeviceRequest& r) {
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

}  // namespace vytrig::vytserver::handlers::readFromDeviceHandler::v1
