// Reading the JSON texts of definitions and state objects, shared by the
// parser and the builders. Stateless.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result/result.h"

namespace vytrig::workflow::detail {

// The first value of the text, which must be an object.
base::Result<nlohmann::json> ObjectOf(std::string_view text);

// Keys the library looks up by name are matched exactly. A present key of
// the wrong JSON type fails with "field <key> of <owner> must be <want>".
base::Status OptionalText(const nlohmann::json& obj, const char* key, const std::string& owner, std::string& out);
base::Status OptionalBool(const nlohmann::json& obj, const char* key, const std::string& owner, bool& out);

}  // namespace vytrig::workflow::detail
