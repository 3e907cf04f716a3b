#include "base/boolexpr/value.h"

#include <charconv>
#include <cmath>

namespace base::boolexpr {

const char* TypeName(const Value& v) {
  switch (v.v.index()) {
    case 0: return "null";
    case 1: return "boolean";
    case 2: return "number";
    case 3: return "text";
    default: return "list";
  }
}

std::string NumberText(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "+Inf" : "-Inf";
  if (d == 0) return "0";  // also -0, which JSON readers give back as 0
  char buf[400];  // the largest double in fixed form has 309 digits
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::string Describe(const Value& v) {
  if (v.IsNull()) return "null";
  if (v.IsBool()) return v.AsBool() ? "true" : "false";
  if (v.IsNumber()) return NumberText(v.AsNumber());
  if (v.IsText()) return "'" + v.AsText() + "'";
  std::string out = "(";
  for (size_t i = 0; i < v.AsList().size(); ++i) {
    if (i) out += ", ";
    out += Describe(v.AsList()[i]);
  }
  return out + ")";
}

}  // namespace base::boolexpr
