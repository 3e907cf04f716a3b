#include "kez-sdk/kez/endpoints/errors.h"

#include <fmt/format.h>

namespace kez::endpoints {
namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
size_t Utf8Length(std::string_view s, size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  uint32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < n; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string SprintError(std::string_view code, std::string_view message, std::string_view extra,
                        const base::Error* cause) {
  std::string s;
  s.append(code).append(": ").append(message);
  if (!extra.empty()) s.append("\n\t").append(extra);
  if (cause != nullptr) s.append("\ncaused by: ").append(cause->What());
  return s;
}

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t n = Utf8Length(s, i);
    if (n == 0) {
      out += fmt::format("\\x{:02x}", c);
      ++i;
      continue;
    }
    if (n > 1) {
      uint32_t cp = 0;
      // C1 controls are not printable.
      if (n == 2) cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
      if (n == 2 && cp < 0xA0) {
        out += fmt::format("\\u{:04x}", cp);
      } else {
        out.append(s.substr(i, n));
      }
      i += n;
      continue;
    }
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
          out += fmt::format("\\x{:02x}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

std::string FormatList(const std::vector<std::string>& list) {
  std::string s = "[";
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) s += ' ';
    s += list[i];
  }
  s += ']';
  return s;
}

std::string UnknownServiceError::Error() const {
  std::string extra = "partition: " + Quote(Partition) + ", service: " + Quote(Service);
  if (!Known.empty()) extra += ", known: " + FormatList(Known);
  return SprintError(Code(), Message(), extra, OrigErr());
}

std::string UnknownEndpointError::Error() const {
  std::string extra =
      "partition: " + Quote(Partition) + ", service: " + Quote(Service) + ", region: " + Quote(Region);
  if (!Known.empty()) extra += ", known: " + FormatList(Known);
  return SprintError(Code(), Message(), extra, OrigErr());
}

std::string ResolveError::Error() const {
  return std::visit(
      [](const auto& e) -> std::string {
        if constexpr (std::is_same_v<std::decay_t<decltype(e)>, base::Error>) {
          return e.What();
        } else {
          return e.Error();
        }
      },
      e_);
}

std::string ResolveError::Code() const {
  if (auto* s = AsUnknownService()) return s->Code();
  if (auto* e = AsUnknownEndpoint()) return e->Code();
  return "";
}

std::string ResolveError::Message() const {
  if (auto* s = AsUnknownService()) return s->Message();
  if (auto* e = AsUnknownEndpoint()) return e->Message();
  return AsPlain()->What();
}

}  // namespace kez::endpoints
