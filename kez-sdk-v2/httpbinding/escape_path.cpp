#include "kez-sdk-v2/httpbinding/escape_path.h"

namespace kezv2::httpbinding {

std::string EscapePath(std::string_view path, bool encodeSep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (unsigned char c : path) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_' || c == '~' || (c == '/' && !encodeSep);
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out += {'%', kHex[c >> 4], kHex[c & 0x0F]};
    }
  }
  return out;
}

}  // namespace kezv2::httpbinding
