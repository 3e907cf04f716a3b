#include "karrowind-gui/config/file/internal/codec.h"

#include <charconv>
#include <cstdlib>

#include "vytrig/jsonValidation/syntax.h"

namespace karrowind::config::file::internal {

double FloatValue(float f) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, f);
  if (ec != std::errc()) return f;
  *end = '\0';
  return std::strtod(buf, nullptr);
}

base::Result<nlohmann::json> Parse(const std::string& text) {
  if (auto ok = vytrig::jsonValidation::ValidateJsonSyntax(text); !ok) return base::Fail(ok.error());
  auto doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return base::Fail("invalid JSON");
  return doc;
}

}  // namespace karrowind::config::file::internal
