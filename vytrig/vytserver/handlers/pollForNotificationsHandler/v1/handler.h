// pollForNotifications: tells a test-case process whether the runner wants
// every test run to stop (the tracker's one-way flag); always false in
// debug mode. Read-only after construction; serves many requests at once.
#pragma once

#include <memory>
#include <optional>

#include "vytrig/vytserver/handlers/common/v1/operation/operation.h"
#include "vytrig/vytserver/handlers/common/v1/types/types.h"

namespace vytrig::vytserver::handlers::pollForNotificationsHandler::v1 {

using PollForNotificationsRequest = common::v1::types::RequestBase;

struct PollForNotificationsResponse {
  bool CancellationRequested = false;  // "cancellationRequested"
};

struct PollForNotificationsResponseWrapper : common::v1::types::ResponseBase {
  std::optional<PollForNotificationsResponse> Data;
  base::Status Encode(nlohmann::ordered_json& out) const override;
};

class Handler : public common::v1::operation::Operation<PollForNotificationsRequest> {
 public:
  using Operation::Operation;

 protected:
  base::Status Validate(vytrig::common::httprest::HttpSessionBase& s, PollForNotificationsRequest& r) override;
  vytrig::common::httprest::ProcessResult Process(vytrig::common::httprest::HttpSessionBase& s,
                                                  PollForNotificationsRequest& r) override;
};

inline constexpr common::v1::operation::HandlerMaker<Handler> NewHandler{};

}  // namespace vytrig::vytserver::handlers::pollForNotificationsHandler::v1
