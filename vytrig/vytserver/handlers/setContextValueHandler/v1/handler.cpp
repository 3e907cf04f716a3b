#include "vytrig/vytserver/handlers/setContextValueHandler/v1/handler.h"

namespace vytrig::vytserver::handlers::setContextValueHandler::v1 {

namespace httprest = vytrig::common::httprest;

void SetContextValueRequest::Decode(httprest::FieldReader& in) {
  RequestBase::Decode(in);
  in.String("key", Key);
  std::optional<nlohmann::json> v;
  in.Value("value", v);
  if (v) Value = std::move(*v);
}

base::Status Handler::Validate(Session& s, SetContextValueRequest& r) {
  auto found = ContextFor(r.UniqueId, s.testRun);
  if (!found) return std::unexpected(found.error());
  runtypes::RunContext* context = *found;
  // Stored here, before Process: a failed store is answered, not refused.
  if (auto put = context->PutValue(r.Key, r.Value); !put) s.setContextErr = put.error();
  return {};
}

httprest::ProcessResult Handler::Process(Session& s, SetContextValueRequest&) {
  auto res = std::make_unique<SetContextValueResponseWrapper>();
  if (s.setContextErr) res->ErrorMessage = s.setContextErr->What();
  return {std::move(res), std::nullopt};
}

}  // namespace vytrig::vytserver::handlers::setContextValueHandler::v1
