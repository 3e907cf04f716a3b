#include "vytrig/vytserver/handlers/getContextValueHandler/v1/handler.h"

#include "base/base64/base64.h"

#include "base/jsonio/json_writer.h"

namespace vytrig::vytserver::handlers::getContextValueHandler::v1 {

namespace httprest = vytrig::common::httprest;

void GetContextValueRequest::Decode(httprest::FieldReader& in) {
  RequestBase::Decode(in);
  in.String("jsonPath", JsonPath);
  std::optional<nlohmann::json> extra;
  in.Value("extraDefs", extra);
  if (!extra || extra->is_null()) return;
  if (!extra->is_object()) {
    // Let the reader word the mismatch, as for every other key.
    in.Object("extraDefs", [](httprest::FieldReader&) {});
    return;
  }
  for (const auto& [k, v] : extra->items()) ExtraDefs[k] = v;
}

base::Status GetContextValueResponseWrapper::Encode(nlohmann::ordered_json& out) const {
  if (auto st = HttpResponseBase::Encode(out); !st) return st;
  if (!Data) return {};
  nlohmann::ordered_json data = nlohmann::ordered_json::object();
  data["value"] =
      Data->Value ? nlohmann::ordered_json(base::base64::Encode(*Data->Value)) : nlohmann::ordered_json(nullptr);
  data["encounteredJsonPaths"] = Data->EncounteredJsonPaths;
  data["unresolvedJsonPaths"] = Data->UnresolvedJsonPaths;
  out["data"] = std::move(data);
  return {};
}

base::Status Handler::Validate(Session& s, GetContextValueRequest& r) {
  auto found = ContextFor(r.UniqueId, s.testRun);
  if (!found) return std::unexpected(found.error());
  runtypes::RunContext* context = *found;
  auto outcome = context->GetValue(r.JsonPath, r.ExtraDefs);
  s.getContextResult = std::move(outcome.Result);
  s.getContextErr = std::move(outcome.Error);
  return {};
}

httprest::ProcessResult Handler::Process(Session& s, GetContextValueRequest&) {
  auto res = std::make_unique<GetContextValueResponseWrapper>();
  GetContextValueResponse data;
  if (s.getContextResult.Value) {
    // The context's own form: compact, keys sorted, <>& escaped.
    base::jsonio::WriteOptions style;
    style.SortKeys = true;
    data.Value = base::jsonio::Write(*s.getContextResult.Value, style);
  }
  data.EncounteredJsonPaths = s.getContextResult.EncounteredJsonPaths;
  data.UnresolvedJsonPaths = s.getContextResult.UnresolvedJsonPaths;
  if (s.getContextErr) res->ErrorMessage = s.getContextErr->What();
  res->Data = std::move(data);
  return {std::move(res), std::nullopt};
}

}  // namespace vytrig::vytserver::handlers::getContextValueHandler::v1
