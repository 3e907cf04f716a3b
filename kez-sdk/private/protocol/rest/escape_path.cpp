#include "kez-sdk/private/protocol/rest/escape_path.h"

namespace kez::protocol::rest {
namespace {

bool NoEscape(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string EscapePath(std::string_view path, bool encodeSep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size() + path.size() / 2);
  for (unsigned char c : path) {
    if (NoEscape(c) || (c == '/' && !encodeSep)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

}  // namespace kez::protocol::rest
