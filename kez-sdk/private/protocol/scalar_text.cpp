#include "kez-sdk/private/protocol/scalar_text.h"

#include <fmt/format.h>

#include <charconv>
#include <nlohmann/json.hpp>
#include <cmath>
#include <limits>

#include "base/quoting/quote.h"
#include "base/strings/strings.h"
#include "kez-sdk/private/protocol/base64.h"
#include "kez-sdk/private/protocol/timestamp.h"

namespace kez::protocol {

namespace {

// "<what>: <quoted text>".
std::unexpected<base::Error> Refused(std::string_view what, std::string_view text) {
  return base::Fail(std::string(what) + ": " + base::quoting::Quote(text));
}

}  // namespace

std::string FormatFloat(double v, bool single_precision) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[400];
  auto r = single_precision ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::fixed)
                            : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

base::Result<bool> ParseBool(std::string_view text) {
  for (const char* y : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (text == y) return true;
  }
  for (const char* n : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (text == n) return false;
  }
  return base::Fail("ParseBool: parsing " + base::quoting::Quote(text) + ": invalid syntax");
}

base::Result<int64_t> ParseInt(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  int64_t v = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 10);
  if (digits.empty() || (digits[0] == '-' && text[0] == '+')) ec = std::errc::invalid_argument;
  if (ec == std::errc::result_out_of_range) return Refused("integer out of range", text);
  if (ec != std::errc() || end != digits.data() + digits.size()) return Refused("not an integer", text);
  return v;
}

base::Result<double> ParseFloat(std::string_view text) {
  if (base::strings::EqualFold(text, "NaN")) return std::numeric_limits<double>::quiet_NaN();
  if (base::strings::EqualFold(text, "Infinity")) return std::numeric_limits<double>::infinity();
  if (base::strings::EqualFold(text, "-Infinity")) return -std::numeric_limits<double>::infinity();
  std::string_view digits = text;
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::general);
  // from_chars reads "inf" and "nan" as well; only digits are numbers here.
  bool numeric = !digits.empty() && (std::isdigit(static_cast<unsigned char>(digits[0])) || digits[0] == '.' ||
                                     (digits[0] == '-' && text[0] != '+'));
  if (ec == std::errc::result_out_of_range) return Refused("number out of range", text);
  if (!numeric || ec != std::errc() || end != digits.data() + digits.size() || std::isinf(v) || std::isnan(v)) {
    return Refused("not a number", text);
  }
  return v;
}

base::Result<std::string> ScalarText(const shape::TypeDesc& t, const void* slot, const shape::FieldDesc* tags,
                                     std::string_view param) {
  namespace sh = shape;
  switch (t.kind) {
    case sh::Kind::String: return **static_cast<const sh::StringSlot*>(slot);
    case sh::Kind::Blob: return Base64Encode(**static_cast<const sh::BlobSlot*>(slot));
    case sh::Kind::Boolean: return std::string(**static_cast<const sh::BooleanSlot*>(slot) ? "true" : "false");
    case sh::Kind::Integer: return std::to_string(**static_cast<const sh::IntegerSlot*>(slot));
    case sh::Kind::Double: return FormatFloat(**static_cast<const sh::DoubleSlot*>(slot), t.single_precision);
    case sh::Kind::Timestamp:
      return FormatTime(tags && tags->timestamp_format ? tags->timestamp_format : kISO8601TimeFormatName,
                        **static_cast<const sh::TimestampSlot*>(slot));
    case sh::Kind::JSONValue:
      return base::Fail(fmt::format("unsupported value for param {}: {} (JSONValue)", param,
                                    (*static_cast<const sh::JSONValueSlot*>(slot))->dump()));
    default:
      return base::Fail(fmt::format("unsupported value for param {}: {} ({})", param, slot, sh::KindTypeName(t.kind)));
  }
}

namespace {

template <typename Slot, typename V>
base::Status Store(void* slot, base::Result<V> v) {
  if (!v) return std::unexpected(v.error());
  *static_cast<Slot*>(slot) = std::move(*v);
  return {};
}

}  // namespace

std::optional<base::Status> ParseScalarInto(const shape::TypeDesc& t, void* slot, std::string_view text,
                                            const char* time_format) {
  namespace sh = shape;
  switch (t.kind) {
    case sh::Kind::String: *static_cast<sh::StringSlot*>(slot) = std::string(text); return base::Status{};
    case sh::Kind::Blob: {
      auto b = Base64Decode(text);
      if (!b) return base::Status(std::unexpected(b.error()));
      *static_cast<sh::BlobSlot*>(slot) = std::make_shared<std::string>(std::move(*b));
      return base::Status{};
    }
    case sh::Kind::Boolean: return Store<sh::BooleanSlot>(slot, ParseBool(text));
    case sh::Kind::Integer: return Store<sh::IntegerSlot>(slot, ParseInt(text));
    case sh::Kind::Double: return Store<sh::DoubleSlot>(slot, ParseFloat(text));
    case sh::Kind::Timestamp: return Store<sh::TimestampSlot>(slot, ParseTime(time_format, text));
    default: return std::nullopt;
  }
}

}  // namespace kez::protocol
