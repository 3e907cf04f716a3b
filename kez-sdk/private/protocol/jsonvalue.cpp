#include "kez-sdk/private/protocol/jsonvalue.h"

#include <stdexcept>

#include "base/jsonio/json_writer.h"
#include "base/strings/strings.h"
#include "kez-sdk/private/protocol/base64.h"

namespace kez::protocol {
namespace {
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}  // namespace

std::string Base64Encode(std::string_view in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    out += {kB64[n >> 18], kB64[(n >> 12) & 63], kB64[(n >> 6) & 63], kB64[n & 63]};
  }
  if (i + 1 == in.size()) {
    uint32_t n = uint8_t(in[i]) << 16;
    out += {kB64[n >> 18], kB64[(n >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
    out += {kB64[n >> 18], kB64[(n >> 12) & 63], kB64[(n >> 6) & 63], '='};
  }
  return out;
}

base::Result<std::string> Base64Decode(std::string_view in) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (in.size() % 4 != 0) return base::Fail("illegal base64 data: length " + std::to_string(in.size()));
  size_t pad = 0;
  while (pad < 2 && pad < in.size() && in[in.size() - 1 - pad] == '=') ++pad;
  std::string out;
  for (size_t i = 0; i < in.size(); i += 4) {
    uint32_t n = 0;
    for (size_t k = 0; k < 4; ++k) {
      const size_t at = i + k;
      const bool padding = at >= in.size() - pad;
      int v = padding ? 0 : value(in[at]);
      if (v < 0) return base::Fail("illegal base64 data at input byte " + std::to_string(at));
      n = (n << 6) | static_cast<uint32_t>(v);
    }
    out.push_back(static_cast<char>(n >> 16));
    out.push_back(static_cast<char>((n >> 8) & 0xFF));
    out.push_back(static_cast<char>(n & 0xFF));
  }
  out.resize(out.size() - pad);
  return out;
}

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
