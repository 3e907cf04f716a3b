#include "vytrig/vytserver/handlers/pollForNotificationsHandler/v1/handler.h"

namespace vytrig::vytserver::handlers::pollForNotificationsHandler::v1 {

namespace httprest = vytrig::common::httprest;

base::Status PollForNotificationsResponseWrapper::Encode(nlohmann::ordered_json& out) const {
  if (auto st = HttpResponseBase::Encode(out); !st) return st;
  if (Data) out["data"] = {{"cancellationRequested", Data->CancellationRequested}};
  return {};
}

base::Status Handler::Validate(httprest::HttpSessionBase&, PollForNotificationsRequest& r) {
  if (ServerConfig()->IsDebugMode()) return {};
  // The tracker's own text here, unlike the other operations.
  auto run = ServerConfig()->TestRunTracker()->GetTestRun(r.UniqueId);
  if (!run) return std::unexpected(run.error());
  return {};
}

httprest::ProcessResult Handler::Process(httprest::HttpSessionBase&, PollForNotificationsRequest&) {
  auto res = std::make_unique<PollForNotificationsResponseWrapper>();
  const auto& config = *ServerConfig();
  res->Data = PollForNotificationsResponse{!config.IsDebugMode() && config.TestRunTracker()->ShouldAllTestRunsStop()};
  return {std::move(res), std::nullopt};
}

}  // namespace vytrig::vytserver::handlers::pollForNotificationsHandler::v1
