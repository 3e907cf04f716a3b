// setContextValue: stores a JSON value at a dotted path in the run context
// of the calling test run (or the debug context). A refused or failed store
// is a 200 answer with the failure in "errorMessage"; the answer has no
// "data". Read-only after construction; serves many requests at once.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "vytrig/vytserver/handlers/common/v1/operation/operation.h"
#include "vytrig/vytserver/handlers/common/v1/types/types.h"

namespace vytrig::vytserver::handlers::setContextValueHandler::v1 {

struct SetContextValueRequest : common::v1::types::RequestBase {
  std::string Key;       // "key"
  nlohmann::json Value;  // "value", any JSON value; null when absent
  void Decode(vytrig::common::httprest::FieldReader& in) override;
};

using SetContextValueResponseWrapper = common::v1::types::ResponseBase;

struct Session : vytrig::common::httprest::HttpSessionBase {
  testRunTracker::TestRunPtr testRun;
  std::optional<base::Error> setContextErr;
};

class Handler : public common::v1::operation::Operation<SetContextValueRequest, Session> {
 public:
  using Operation::Operation;

 protected:
  base::Status Validate(Session& s, SetContextValueRequest& r) override;
  vytrig::common::httprest::ProcessResult Process(Session& s, SetContextValueRequest& r) override;
};

inline constexpr common::v1::operation::HandlerMaker<Handler> NewHandler{};

}  // namespace vytrig::vytserver::handlers::setContextValueHandler::v1
