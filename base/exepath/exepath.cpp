#include "base/exepath/exepath.h"

#include <unistd.h>

#include <climits>
#include <mutex>
#include <vector>

#include "base/panic/panic.h"

namespace base::exepath {
namespace {

std::mutex mu;
std::string overridePath;

}  // namespace

std::string ExecutableFilePath() {
  {
    std::lock_guard lock(mu);
    if (!overridePath.empty()) return overridePath;
  }
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) throw Panic("unable to determine the executable's path");
  return std::string(buf, static_cast<size_t>(n));
}

std::string ExecutableDir() {
  std::string p = ExecutableFilePath();
  auto slash = p.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
}

std::string Clean(const std::string& path) {
  if (path.empty()) return ".";
  bool rooted = path[0] == '/';
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back("..");
      }
    } else {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  if (out.empty()) return ".";
  return out;
}

std::string AbsoluteFrom(const std::string& base, const std::string& path) {
  if (!path.empty() && path[0] == '/') return Clean(path);
  return Clean(base + "/" + path);
}

void SetExecutablePathForTesting(const std::string& path) {
  std::lock_guard lock(mu);
  overridePath = path;
}

}  // namespace base::exepath
