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

Handler::Handler(std::shared_ptr<config::ServerConfig> serverConfig)
    : HandlerBase(common::v1::types::MakeServerHandlerBase(
                      *serverConfig, [] { return std::make_unique<Session>(); },
                      [] { return std::make_unique<SetContextValueRequest>(); }),
                  serverConfig) {}

base::Status Handler::Validate(httprest::HttpSessionBase& state, httprest::HttpRequestBase& request) {
  auto& s = httprest::SessionAs<Session>(state);
  auto& r = httprest::RequestAs<SetContextValueRequest>(request);
  auto found = ContextFor(r.UniqueId, s.testRun);
  if (!found) return std::unexpected(found.error());
  runtypes::RunContext* context = *found;
  // Stored here, before Process: a failed store is answered, not refused.
  if (auto put = context->PutValue(r.Key, r.Value); !put) s.setContextErr = put.error();
  return {};
}

httprest::ProcessResult Handler::Process(httprest::HttpSessionBase& state, httprest::HttpRequestBase&) {
  auto& s = httprest::SessionAs<Session>(state);
  auto res = std::make_unique<SetContextValueResponseWrapper>();
  if (s.setContextErr) res->ErrorMessage = s.setContextErr->What();
  return {std::move(res), std::nullopt};
}

std::shared_ptr<Handler> NewHandler(std::shared_ptr<config::ServerConfig> serverConfig) {
  return std::make_shared<Handler>(std::move(serverConfig));
}

}  // namespace vytrig::vytserver::handlers::setContextValueHandler::v1
