// Text forms of JSON-value members (an object of arbitrary JSON) for the
// places they travel: raw in REST paths and queries, base64 in REST headers,
// a quoted string literal in JSON bodies. Pure functions; safe from any
// thread. An unknown EscapeMode is a programming error (std::logic_error).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result/result.h"

namespace kez::protocol {

using JSONValue = nlohmann::json;  // an object: text keys to any JSON value

enum EscapeMode : uint32_t { NoEscape = 0, Base64Escape = 1, QuotedEscape = 2 };

// Compact JSON (keys in byte order; <, >, & as \u003c, \u003e, \u0026), then
// escaped by the mode.
base::Result<std::string> EncodeJSONValue(const JSONValue& v, EscapeMode mode);
// Undoes the mode and reads the JSON text, which must be an object.
base::Result<JSONValue> DecodeJSONValue(std::string_view text, EscapeMode mode);

}  // namespace kez::protocol
