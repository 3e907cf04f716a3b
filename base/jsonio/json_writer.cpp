#include "base/jsonio/json_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace base::jsonio {
namespace {

// Length of the well-formed UTF-8 sequence at s[i] (no overlong forms, no
// surrogates, nothing past U+10FFFF), or 0 when the byte starts none.
size_t Utf8Length(const std::string& s, size_t i) {
  auto at = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  unsigned c = at(i);
  auto cont = [&](size_t k) { return (at(k) & 0xC0u) == 0x80u; };
  if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    return at(i + 1) >= lo && at(i + 1) <= hi && cont(i + 2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    return at(i + 1) >= lo && at(i + 1) <= hi && cont(i + 2) && cont(i + 3) ? 4 : 0;
  }
  return 0;
}

void AppendQuoted(std::string& out, const std::string& s, bool escapeHtml) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (c < 0x20 || (escapeHtml && (c == '<' || c == '>' || c == '&'))) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 0xF];
      continue;
    }
    // U+2028 and U+2029 break JavaScript string literals.
    if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
      continue;
    }
    if (c >= 0x80) {
      // Bytes that are not UTF-8 (device output, say) would make the whole
      // document unreadable; each becomes the replacement character.
      size_t n = Utf8Length(s, i);
      if (n == 0) {
        out += "\\ufffd";
      } else {
        out.append(s, i, n);
        i += n - 1;
      }
      continue;
    }
    out += static_cast<char>(c);
  }
  out += '"';
}

std::string FloatText(double v) {
  if (std::isnan(v) || std::isinf(v)) return "null";
  double a = std::fabs(v);
  if (a != 0 && (a < 1e-6 || a >= 1e21)) {
    std::string s = fmt::format("{:e}", v);
    // Shortest mantissa, exponent without leading zeros beyond two digits.
    s = fmt::format("{}", v);
    if (s.find('e') == std::string::npos) s = fmt::format("{:e}", v);
    return s;
  }
  std::string s = fmt::format("{}", v);
  if (s.find('e') != std::string::npos) s = fmt::format("{:f}", v);
  if (s.find('.') != std::string::npos) {
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

template <typename Json>
void WriteValue(std::string& out, const Json& v, const WriteOptions& o, int depth) {
  auto newline = [&](int d) {
    if (o.Indent.empty()) return;
    out += '\n';
    out += o.Prefix;
    for (int i = 0; i < d; ++i) out += o.Indent;
  };
  switch (v.type()) {
    case nlohmann::json::value_t::null: out += "null"; return;
    case nlohmann::json::value_t::boolean: out += v.template get<bool>() ? "true" : "false"; return;
    case nlohmann::json::value_t::number_integer: out += std::to_string(v.template get<int64_t>()); return;
    case nlohmann::json::value_t::number_unsigned: out += std::to_string(v.template get<uint64_t>()); return;
    case nlohmann::json::value_t::number_float: out += FloatText(v.template get<double>()); return;
    case nlohmann::json::value_t::string: AppendQuoted(out, v.template get_ref<const std::string&>(), o.EscapeHtml); return;
    case nlohmann::json::value_t::array: {
      if (v.empty()) { out += "[]"; return; }
      out += '[';
      bool first = true;
      for (const auto& e : v) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        WriteValue(out, e, o, depth + 1);
      }
      newline(depth);
      out += ']';
      return;
    }
    case nlohmann::json::value_t::object: {
      if (v.empty()) { out += "{}"; return; }
      std::vector<std::pair<const std::string*, const Json*>> items;
      for (auto it = v.begin(); it != v.end(); ++it) items.emplace_back(&it.key(), &it.value());
      if (o.SortKeys) {
        std::stable_sort(items.begin(), items.end(), [](auto& a, auto& b) { return *a.first < *b.first; });
      }
      out += '{';
      bool first = true;
      for (auto& [k, val] : items) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        AppendQuoted(out, *k, o.EscapeHtml);
        out += o.Indent.empty() ? ":" : ": ";
        WriteValue(out, *val, o, depth + 1);
      }
      newline(depth);
      out += '}';
      return;
    }
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded: out += "null"; return;
  }
}

template <typename Json>
std::string WriteDoc(const Json& doc, const WriteOptions& o) {
  std::string out;
  WriteValue(out, doc, o, 0);
  if (o.TrailingNewline) out += '\n';
  return out;
}

}  // namespace

std::string Write(const nlohmann::ordered_json& doc, const WriteOptions& options) { return WriteDoc(doc, options); }
std::string Write(const nlohmann::json& doc, const WriteOptions& options) { return WriteDoc(doc, options); }

std::string Indented(const nlohmann::ordered_json& doc, const std::string& indent, bool trailingNewline) {
  WriteOptions o;
  o.Indent = indent;
  o.TrailingNewline = trailingNewline;
  return Write(doc, o);
}

std::string Quote(const std::string& text, bool escapeHtml) {
  std::string out;
  AppendQuoted(out, text, escapeHtml);
  return out;
}

}  // namespace base::jsonio
