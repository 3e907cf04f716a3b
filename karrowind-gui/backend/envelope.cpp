#include "karrowind-gui/backend/envelope.h"

#include "base/jsonio/json_writer.h"

namespace karrowind::backend {

namespace {

Response Json(int status, const nlohmann::ordered_json& doc) {
  Response r;
  r.status = status;
  r.headers.emplace_back("Content-Type", "application/json");
  base::jsonio::WriteOptions o;
  o.TrailingNewline = true;
  r.body = base::jsonio::Write(doc, o);
  return r;
}

}  // namespace

std::optional<Response> MethodInvalid(const Request& r, std::initializer_list<const char*> methods) {
  for (const char* m : methods) {
    if (r.method == m) return std::nullopt;
  }
  return RespondWithError("unsupported method " + r.method, 400);
}

Response RespondWithError(const std::string& message, int status) {
  nlohmann::ordered_json doc;
  doc["error"] = message;
  return Json(status, doc);
}

Response SuccessWithResponse(const nlohmann::ordered_json& value) {
  nlohmann::ordered_json doc;
  doc["data"] = value;
  return Json(200, doc);
}

Response Success() { return Response{}; }

}  // namespace karrowind::backend
