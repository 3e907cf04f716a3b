// The GUI's settings fixed at build time, read once at start. Immutable;
// safe from any thread after Check has passed.
#pragma once

#include <string>

#include "base/result/result.h"

namespace karrowind::debug {

// Reads the boolean text ("1", "t", "T", "true", "TRUE", "True" and the
// matching false forms; empty is false); fails on any other text.
base::Result<bool> ParseBool(const std::string& text);

// Fails when the build's debug flag is not a boolean text.
base::Status Check();
bool IsDebugBuild();
// A debug build with a fixed installation folder uses it.
bool UseDebugVytInstallPath();
std::string VytInstallPath();

}  // namespace karrowind::debug
