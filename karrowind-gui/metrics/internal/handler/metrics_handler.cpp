#include "karrowind-gui/metrics/internal/handler/metrics_handler.h"

#include "karrowind-gui/backend/envelope.h"
#include "karrowind-gui/config/file/internal/codec.h"
#include "karrowind-gui/metrics/client/ui_metrics_client.h"

namespace karrowind::metrics::handler {

namespace {

struct MetricError {
  std::string ErrorMessage, ErrorName, ErrorStackTrace;
};
template <class V> void Fields(V& v, MetricError& r) {
  v.Text("errorMessage", r.ErrorMessage);
  v.Text("errorName", r.ErrorName);
  v.Text("errorStackTrace", r.ErrorStackTrace);
}
struct Metric {
  std::string Level, Message;
  MetricError Error;
};
template <class V> void Fields(V& v, Metric& r) {
  v.Text("level", r.Level);
  v.Text("message", r.Message);
  v.Record("error", r.Error);
}
struct MetricRequest {
  Metric Log;
};
template <class V> void Fields(V& v, MetricRequest& r) { v.Record("log", r.Log); }

}  // namespace

base::httpserver::Response HandleFrontendLog(const base::httpserver::Request& r) {
  if (auto refused = backend::MethodInvalid(r, {"POST"})) return *refused;
  namespace codec = config::file::internal;
  auto doc = codec::Parse(r.body);
  if (!doc) return backend::RespondWithError(doc.error().What(), 500);
  MetricRequest req;
  if (auto s = codec::Decode(*doc, req); !s) return backend::RespondWithError(s.error().What(), 500);
  client::FrontendLog log{req.Log.Level, req.Log.Message, req.Log.Error.ErrorMessage, req.Log.Error.ErrorName,
                          req.Log.Error.ErrorStackTrace};
  const auto* entry = base::jsonio::FindMember(*doc, "log");
  const auto* context = entry ? base::jsonio::FindMember(*entry, "context") : nullptr;
  if (context && !context->is_null()) {
    if (!context->is_object()) {
      return backend::RespondWithError("json: cannot read " + base::jsonio::TypeWord(*context) +
                                           " into field log.context of type object", 500);
    }
    log.Context = *context;
  }
  client::GetMetricsClient().CollectFrontendLogMetric(log);
  return backend::Success();
}

}  // namespace karrowind::metrics::handler
