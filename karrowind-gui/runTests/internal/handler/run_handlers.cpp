#include "karrowind-gui/runTests/internal/handler/run_handlers.h"

#include "karrowind-gui/backend/envelope.h"
#include "karrowind-gui/config/file/internal/codec.h"
#include "karrowind-gui/utils/log.h"
#include "karrowind-gui/vytArgs/vyt_args.h"

namespace karrowind::runtests::handler {

namespace {

struct StartRequest {
  std::string FrontendExecutionId;
};
template <class V> void Fields(V& v, StartRequest& r) { v.Text("frontend_execution_id", r.FrontendExecutionId); }

}  // namespace

Response Start::operator()(const Request& r) const {
  if (auto refused = backend::MethodInvalid(r, {"POST"})) return *refused;
  namespace codec = config::file::internal;
  auto doc = codec::Parse(r.body);
  if (!doc) return backend::RespondWithError(doc.error().What(), 500);
  StartRequest req;
  if (auto s = codec::Decode(*doc, req); !s) return backend::RespondWithError(s.error().What(), 500);
  if (auto s = Execution->Start(vytargs::CreateRunSuiteArguments(), req.FrontendExecutionId); !s) {
    return backend::RespondWithError(s.error().What(), 500);
  }
  return backend::Success();
}

Response Stop::operator()(const Request& r) const {
  if (auto refused = backend::MethodInvalid(r, {"POST"})) return *refused;
  if (auto s = Execution->Stop(); !s) return backend::RespondWithError(s.error().What(), 500);
  return backend::Success();
}

void Monitor::operator()(const Request&, std::shared_ptr<base::httpserver::WebSocket> ws) const {
  auto c = std::make_shared<client::Client>(ws);
  ClientPool->Register(c);
  c->SendStatus(Execution->Status());
  auto ended = c->Start();
  if (ws->PeerCloseCode() != std::optional<std::uint16_t>(1001)) utils::Log(ended.What());
  ClientPool->UnRegister(c);
  ws->Close();
}

}  // namespace karrowind::runtests::handler
