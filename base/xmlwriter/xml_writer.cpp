#include "base/xmlwriter/xml_writer.h"

#include <cstdint>

namespace base::xmlwriter {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsXmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when the
// bytes there are not a valid, shortest-form sequence.
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  unsigned char c0 = b(0);
  size_t len;
  uint32_t min;
  if (c0 < 0x80) {
    cp = c0;
    return 1;
  } else if ((c0 & 0xE0) == 0xC0) {
    len = 2, cp = c0 & 0x1F, min = 0x80;
  } else if ((c0 & 0xF0) == 0xE0) {
    len = 3, cp = c0 & 0x0F, min = 0x800;
  } else if ((c0 & 0xF8) == 0xF0) {
    len = 4, cp = c0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

void WriteElement(const Element& e, size_t depth, std::string& out) {
  out.append(depth, '\t');
  out += '<';
  out += e.Name;
  for (const auto& [name, value] : e.Attributes) {
    out += ' ';
    out += name;
    out += "=\"";
    out += Escape(value);
    out += '"';
  }
  out += '>';
  if (e.Children.empty()) {
    out += Escape(e.Text);
  } else {
    for (const auto& child : e.Children) {
      out += '\n';
      WriteElement(child, depth + 1, out);
    }
    out += '\n';
    out.append(depth, '\t');
  }
  out += "</";
  out += e.Name;
  out += '>';
}

}  // namespace

Element* Element::Child(std::string_view name) {
  for (auto& c : Children)
    if (c.Name == name) return &c;
  return nullptr;
}

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    size_t len = DecodeUtf8(text, i, cp);
    if (len == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    switch (cp) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      case '\t': out += "&#x9;"; break;
      case '\n': out += "&#xA;"; break;
      case '\r': out += "&#xD;"; break;
      default:
        if (IsXmlChar(cp))
          out.append(text.substr(i, len));
        else
          out += kReplacement;
    }
    i += len;
  }
  return out;
}

std::string Write(const Element& root) {
  std::string out;
  WriteElement(root, 0, out);
  return out;
}

}  // namespace base::xmlwriter
