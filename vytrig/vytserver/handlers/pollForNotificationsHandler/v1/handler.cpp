#include "vytrig/vytserver/handlers/pollForNotificationsHandler/v1/handler.h"

namespace vytrig::vytserver::handlers::pollForNotificationsHandler::v1 {

namespace httprest = vytrig::common::httprest;

base::Status PollForNotificationsResponseWrapper::Encode(nlohmann::ordered_json& out) const {
  if (auto st = HttpResponseBase::Encode(out); !st) return st;
  if (Data) out["data"] = {{"cancellationRequested", Data->CancellationRequested}};
  return {};
}

Handler::Handler(std::shared_ptr<config::ServerConfig> serverConfig)
    : HandlerBase(common::v1::types::MakeServerHandlerBase(
                      *serverConfig, nullptr, [] { return std::make_unique<PollForNotificationsRequest>(); }),
                  serverConfig) {}

base::Status Handler::Validate(httprest::HttpSessionBase&, httprest::HttpRequestBase& request) {
  if (ServerConfig()->IsDebugMode()) return {};
  auto& r = httprest::RequestAs<PollForNotificationsRequest>(request);
  // The tracker's own text here, unlike the other operations.
  auto run = ServerConfig()->TestRunTracker()->GetTestRun(r.UniqueId);
  if (!run) return std::unexpected(run.error());
  return {};
}

httprest::ProcessResult Handler::Process(httprest::HttpSessionBase&, httprest::HttpRequestBase&) {
  auto res = std::make_unique<PollForNotificationsResponseWrapper>();
  const auto& config = *ServerConfig();
  res->Data = PollForNotificationsResponse{!config.IsDebugMode() && config.TestRunTracker()->ShouldAllTestRunsStop()};
  return {std::move(res), std::nullopt};
}

std::shared_ptr<Handler> NewHandler(std::shared_ptr<config::ServerConfig> serverConfig) {
  return std::make_shared<Handler>(std::move(serverConfig));
}

}  // namespace vytrig::vytserver::handlers::pollForNotificationsHandler::v1
