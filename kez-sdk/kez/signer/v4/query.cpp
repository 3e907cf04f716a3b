#include "kez-sdk/kez/signer/v4/query.h"

#include "base/strings/strings.h"

namespace kez::signer::v4 {
namespace {

base::Result<std::string> FormDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      if (i + 2 >= s.size()) {
        return base::Fail("invalid URL escape \"" + std::string(s.substr(i)) + "\"");
      }
      int hi = base::strings::HexDigitValue(s[i + 1]), lo = base::strings::HexDigitValue(s[i + 2]);
      if (hi < 0 || lo < 0) return base::Fail("invalid URL escape \"" + std::string(s.substr(i, 3)) + "\"");
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string Escape(std::string_view s, bool blank_as_plus) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ' && blank_as_plus) {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::string Encode(const Query& q, bool blank_as_plus) {
  std::string out;
  for (const auto& [key, values] : q) {
    std::string k = Escape(key, blank_as_plus);
    for (const auto& v : values) {
      if (!out.empty()) out.push_back('&');
      out += k;
      out.push_back('=');
      out += Escape(v, blank_as_plus);
    }
  }
  return out;
}

}  // namespace

base::Result<Query> ParseQuery(std::string_view raw) {
  Query q;
  while (!raw.empty()) {
    size_t amp = raw.find('&');
    std::string_view pair = raw.substr(0, amp);
    raw = amp == std::string_view::npos ? std::string_view{} : raw.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    auto key = FormDecode(pair.substr(0, eq));
    if (!key) return base::Fail("invalid query", key.error());
    std::string value;
    if (eq != std::string_view::npos) {
      auto v = FormDecode(pair.substr(eq + 1));
      if (!v) return base::Fail("invalid query", v.error());
      value = std::move(*v);
    }
    q[*key].push_back(std::move(value));
  }
  return q;
}

std::string EncodeQueryForm(const Query& q) { return Encode(q, true); }
std::string EncodeQueryCanonical(const Query& q) { return Encode(q, false); }

}  // namespace kez::signer::v4
