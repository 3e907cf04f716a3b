// getContextValue: evaluates a JSON path against the run context of the
// calling test run (or the debug context) and answers the value as JSON
// text with the paths met and the paths left unresolved. A failed
// evaluation is still a 200 answer with the failure in "errorMessage".
// Read-only after construction; serves many requests at once.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "vytrig/vytserver/handlers/common/v1/operation/operation.h"
#include "vytrig/vytserver/handlers/common/v1/types/types.h"
#include "vytrig/vytserver/runtypes/run_context.h"

namespace vytrig::vytserver::handlers::getContextValueHandler::v1 {

struct GetContextValueRequest : common::v1::types::RequestBase {
  std::string JsonPath;                              // "jsonPath"
  std::map<std::string, nlohmann::json> ExtraDefs;  // "extraDefs"
  void Decode(vytrig::common::httprest::FieldReader& in) override;
};

struct GetContextValueResponse {
  std::optional<std::string> Value;  // JSON text; base64 on the wire, null when absent
  std::vector<std::string> EncounteredJsonPaths;
  std::vector<std::string> UnresolvedJsonPaths;
};

struct GetContextValueResponseWrapper : common::v1::types::ResponseBase {
  std::optional<GetContextValueResponse> Data;
  base::Status Encode(nlohmann::ordered_json& out) const override;
};

struct Session : vytrig::common::httprest::HttpSessionBase {
  testRunTracker::TestRunPtr testRun;
  runtypes::GetValueResult getContextResult;
  std::optional<base::Error> getContextErr;
};

class Handler : public common::v1::operation::Operation<GetContextValueRequest, Session> {
 public:
  using Operation::Operation;

 protected:
  base::Status Validate(Session& s, GetContextValueRequest& r) override;
  vytrig::common::httprest::ProcessResult Process(Session& s, GetContextValueRequest& r) override;
};

inline constexpr common::v1::operation::HandlerMaker<Handler> NewHandler{};

}  // namespace vytrig::vytserver::handlers::getContextValueHandler::v1
