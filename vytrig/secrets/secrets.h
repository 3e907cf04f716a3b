// Warns when values a suite marks as secrets stand in plain text in the user
// data instead of being read as encrypted Tavv parameters. The warning names
// the paths, never the values. Safe from any thread (the context is).
#pragma once

#include <string>
#include <vector>

#include "vytrig/vytContext/context.h"

namespace vytrig::secrets {

// True when no secret path holds a plain value. A path with no value is
// skipped; a value is safe only as a text holding exactly one
// {{Kez.Parameter.<name>}} placeholder, so numbers, objects and lists count
// as plain. Otherwise logs the warning on the default logger and answers
// false.
bool ValidateSecretsStorage(const std::vector<std::string>& secretPaths, const vytContext::Context& ctx);

}  // namespace vytrig::secrets
