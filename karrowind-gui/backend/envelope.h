// The JSON envelope every route of the GUI answers in: {"data": value} on
// success, {"error": message} on failure, and the method check the routes
// share. Stateless; safe from any thread.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/httpserver/http_types.h"

namespace karrowind::backend {

using base::httpserver::Request;
using base::httpserver::Response;

// The 400 answer "unsupported method <method>" when the request's method is
// none of methods; nothing when it is one of them.
std::optional<Response> MethodInvalid(const Request& r, std::initializer_list<const char*> methods);
Response RespondWithError(const std::string& message, int status);
Response SuccessWithResponse(const nlohmann::ordered_json& value);
// Status 200 with an empty body.
Response Success();

}  // namespace karrowind::backend
