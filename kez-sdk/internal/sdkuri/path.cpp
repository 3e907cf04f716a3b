#include "kez-sdk/internal/sdkuri/path.h"

namespace kez::internal::sdkuri {
namespace {

// Drops empty parts, resolves "." and "..", collapses repeated "/".
std::string Clean(const std::string& p) {
  if (p.empty()) return ".";
  const bool rooted = p[0] == '/';
  std::vector<std::string> out;
  size_t i = 0;
  while (i <= p.size()) {
    size_t slash = p.find('/', i);
    if (slash == std::string::npos) slash = p.size();
    std::string seg = p.substr(i, slash - i);
    i = slash + 1;
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      if (!out.empty() && out.back() != "..") {
        out.pop_back();
      } else if (!rooted) {
        out.push_back("..");
      }
      continue;
    }
    out.push_back(seg);
  }
  std::string joined = rooted ? "/" : "";
  for (size_t k = 0; k < out.size(); ++k) joined += (k ? "/" : "") + out[k];
  return joined.empty() ? "." : joined;
}

}  // namespace

std::string PathJoin(const std::vector<std::string>& parts) {
  if (parts.empty()) return "";
  const bool trailing = !parts.back().empty() && parts.back().back() == '/';
  std::string joined;
  for (const auto& p : parts) {
    if (p.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += p;
  }
  if (joined.empty()) return "";
  std::string out = Clean(joined);
  if (trailing && out != "/") out += '/';
  return out;
}

}  // namespace kez::internal::sdkuri
