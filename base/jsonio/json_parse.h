// Parsing JSON text with messages of the system's own wording that say where
// the text went wrong. Stateless; safe from any thread.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result/result.h"

namespace base::jsonio {

struct ParseOptions {
  // Read the first JSON value and ignore what follows it.
  bool FirstValueOnly = false;
};

// Errors: "the JSON text ends too early", "invalid JSON at byte <n>".
Result<nlohmann::json> Parse(std::string_view text, const ParseOptions& options = {});

}  // namespace base::jsonio
