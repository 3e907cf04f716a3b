// A snapshot of a folder for tests that must show a failure left it
// exactly as it was. For tests.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "base/testing/temp_dir.h"

namespace base::testing {

// Everything below `root` by relative path: a file's bytes, "<folder>" for
// a folder, "-> <target>" for a link; empty when root does not exist.
inline std::map<std::string, std::string> FileTree(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> out;
  std::error_code ec;
  if (!fs::exists(root, ec)) return out;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = fs::relative(it->path(), root).string();
    if (it->is_symlink()) {
      out[rel] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      out[rel] = "<folder>";
    } else {
      out[rel] = ReadFile(it->path());
    }
  }
  return out;
}

}  // namespace base::testing
