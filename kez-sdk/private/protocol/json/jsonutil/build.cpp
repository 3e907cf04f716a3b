#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "kez-sdk/private/protocol/base64.h"
#include "kez-sdk/private/protocol/idempotency.h"
#include "kez-sdk/private/protocol/json/jsonutil/jsonutil.h"
#include "kez-sdk/private/protocol/jsonvalue.h"
#include "kez-sdk/private/protocol/timestamp.h"

namespace kez::protocol::jsonutil {

namespace sh = shape;

namespace {

void WriteString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

void WriteDouble(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "\"NaN\"";
  } else if (std::isinf(v)) {
    out += v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
  } else {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    out.append(buf, r.ptr);
  }
}

base::Status BuildSlot(const sh::TypeDesc& t, const void* slot, const sh::FieldDesc* tags, std::string& out);

base::Status BuildRecord(const sh::Record& r, std::string& out) {
  const sh::StructDesc& d = r.Descriptor();
  if (const sh::FieldDesc* p = d.PayloadField()) {
    const void* slot = sh::SlotOf(r, *p);
    if (!sh::Present(*p->type, slot)) {
      if (p->type->kind == sh::Kind::Structure) out += "{}";
      return {};
    }
    return BuildSlot(*p->type, slot, p, out);
  }
  out.push_back('{');
  bool first = true;
  base::Status st;
  for (size_t i = 0; i < d.count && st; ++i) {
    const sh::FieldDesc& f = d.fields[i];
    if (f.Has(sh::kPrivate) || f.Has(sh::kNoJSON) || f.Has(sh::kIgnore) || f.location != sh::Location::Body) continue;
    const void* slot = sh::SlotOf(r, f);
    std::optional<std::string> token;
    auto wire = TokenOrSlot(f, slot, token);
    if (!wire) {
      st = base::Fail(wire.error());
      break;
    }
    slot = *wire;
    if (!sh::Present(*f.type, slot)) continue;
    if (!first) out.push_back(',');
    first = false;
    WriteString(out, f.WireName());
    out.push_back(':');
    st = BuildSlot(*f.type, slot, &f, out);
  }
  out.push_back('}');
  return st;
}

base::Status BuildSlot(const sh::TypeDesc& t, const void* slot, const sh::FieldDesc* tags, std::string& out) {
  if (!sh::Present(t, slot)) return {};
  switch (t.kind) {
    case sh::Kind::Structure: return BuildRecord(*t.ops->record(slot), out);
    case sh::Kind::List: {
      out.push_back('[');
      size_t n = t.ops->size(slot);
      for (size_t i = 0; i < n; ++i) {
        if (i) out.push_back(',');
        // Element errors are dropped: what the element wrote stays.
        (void)BuildSlot(*t.elem, t.ops->at(slot, i), nullptr, out);
      }
      out.push_back(']');
      return {};
    }
    case sh::Kind::Map: {
      std::vector<std::string> keys;
      t.ops->keys(slot, keys);
      out.push_back('{');
      for (size_t i = 0; i < keys.size(); ++i) {
        if (i) out.push_back(',');
        WriteString(out, keys[i]);
        out.push_back(':');
        (void)BuildSlot(*t.elem, t.ops->find(slot, keys[i]), nullptr, out);
      }
      out.push_back('}');
      return {};
    }
    case sh::Kind::String: WriteString(out, **static_cast<const sh::StringSlot*>(slot)); return {};
    case sh::Kind::Boolean: out += **static_cast<const sh::BooleanSlot*>(slot) ? "true" : "false"; return {};
    case sh::Kind::Integer: out += std::to_string(**static_cast<const sh::IntegerSlot*>(slot)); return {};
    case sh::Kind::Double: WriteDouble(out, **static_cast<const sh::DoubleSlot*>(slot)); return {};
    case sh::Kind::Timestamp: {
      const char* fmtName = tags && tags->timestamp_format ? tags->timestamp_format : kUnixTimeFormatName;
      std::string text = FormatTime(fmtName, **static_cast<const sh::TimestampSlot*>(slot));
      if (std::string_view(fmtName) == kUnixTimeFormatName) {
        out += text;
      } else {
        out += "\"" + text + "\"";
      }
      return {};
    }
    case sh::Kind::Blob:
      out.push_back('"');
      out += Base64Encode(**static_cast<const sh::BlobSlot*>(slot));
      out.push_back('"');
      return {};
    case sh::Kind::JSONValue: {
      auto text = EncodeJSONValue(**static_cast<const sh::JSONValueSlot*>(slot), QuotedEscape);
      if (!text) return base::Fail(fmt::format("unable to encode JSONValue, {}", text.error().What()));
      out += *text;
      return {};
    }
    case sh::Kind::Stream:
      return base::Fail(fmt::format("unsupported JSON value {} ({})",
                                    static_cast<const void*>(static_cast<const sh::StreamSlot*>(slot)->get()),
                                    "io.ReadSeeker"));
  }
  return {};
}

}  // namespace

base::Result<std::string> BuildJSON(const sh::Record& r) {
  std::string out;
  auto st = BuildRecord(r, out);
  if (!st) return std::unexpected(st.error());
  return out;
}

}  // namespace kez::protocol::jsonutil
