#include "kez-sdk/private/protocol/jsonvalue.h"

#include <stdexcept>

#include "base/jsonio/json_writer.h"
#include "base/strings/strings.h"
#include "kez-sdk/private/protocol/base64.h"

namespace kez::protocol {
namespace {

std::string Quote(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "\"";
}

base::Result<std::string> Unquote(std::string_view s) {
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return base::Fail("invalid syntax");
  s = s.substr(1, s.size() - 2);
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') return base::Fail("invalid syntax");
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (++i >= s.size()) return base::Fail("invalid syntax");
    switch (s[i]) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case 'a': out.push_back('\a'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'v': out.push_back('\v'); break;
      case 'x': {
        if (i + 2 >= s.size()) return base::Fail("invalid syntax");
        int hi = base::strings::HexDigitValue(s[i + 1]), lo = base::strings::HexDigitValue(s[i + 2]);
        if (hi < 0 || lo < 0) return base::Fail("invalid syntax");
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        break;
      }
      default: return base::Fail("invalid syntax");
    }
  }
  return out;
}

[[noreturn]] void UnknownMode(const char* fn, EscapeMode mode) {
  throw std::logic_error(std::string(fn) + " called with unknown EscapeMode, " + std::to_string(uint32_t(mode)));
}

}  // namespace

base::Result<std::string> EncodeJSONValue(const JSONValue& v, EscapeMode mode) {
  if (mode != NoEscape && mode != Base64Escape && mode != QuotedEscape) UnknownMode("EncodeJSONValue", mode);
  std::string text;
  try {
    base::jsonio::WriteOptions o;
    o.SortKeys = true;
    text = base::jsonio::Write(v, o);
  } catch (const nlohmann::json::exception& e) {
    return base::Fail(std::string("json: ") + e.what());
  }
  switch (mode) {
    case Base64Escape: return Base64Encode(text);
    case QuotedEscape: return Quote(text);
    default: return text;
  }
}

base::Result<JSONValue> DecodeJSONValue(std::string_view text, EscapeMode mode) {
  std::string raw;
  switch (mode) {
    case NoEscape: raw = std::string(text); break;
    case Base64Escape: {
      auto d = Base64Decode(text);
      if (!d) return base::Fail(d.error());
      raw = std::move(*d);
      break;
    }
    case QuotedEscape: {
      auto u = Unquote(text);
      if (!u) return base::Fail(u.error());
      raw = std::move(*u);
      break;
    }
    default: UnknownMode("DecodeJSONValue", mode);
  }
  JSONValue v = JSONValue::parse(raw, nullptr, /*allow_exceptions=*/false);
  if (v.is_discarded()) return base::Fail("invalid JSON value text");
  if (!v.is_object()) return base::Fail("JSON value is not an object");
  return v;
}

}  // namespace kez::protocol
