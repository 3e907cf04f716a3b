#include "karrowind-gui/debug/debug.h"

#include "base/strings/strings.h"
#include "karrowind_gui_debug_settings.h"

namespace karrowind::debug {

base::Result<bool> ParseBool(const std::string& text) {
  for (const char* t : {"1", "t", "T", "true", "TRUE", "True"}) {
    if (text == t) return true;
  }
  for (const char* f : {"0", "f", "F", "false", "FALSE", "False", ""}) {
    if (text == f) return false;
  }
  return base::Fail("invalid boolean build setting \"" + text + "\"");
}

namespace {

std::string Trimmed(const char* s) { return std::string(base::strings::TrimSpace(s)); }

}  // namespace

base::Status Check() {
  if (auto b = ParseBool(Trimmed(settings::isDebugBuild)); !b) return base::Fail(b.error());
  return {};
}

bool IsDebugBuild() { return ParseBool(Trimmed(settings::isDebugBuild)).value_or(false); }

bool UseDebugVytInstallPath() { return IsDebugBuild() && !VytInstallPath().empty(); }

std::string VytInstallPath() { return Trimmed(settings::vytInstallPath); }

}  // namespace karrowind::debug
