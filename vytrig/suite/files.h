// File-system helpers of the suite repository: bounded reads of definition
// files that never block on special files, and sorted folder listings that do
// not follow symbolic links. Internal to the package. Stateless.
#pragma once

#include <string>
#include <vector>

#include "base/result/result.h"

namespace vytrig::suite::detail {

// A definition file larger than this is refused rather than read.
constexpr long long kMaxFileBytes = 64ll * 1024 * 1024;

struct ReadOutcome {
  std::string bytes;
  int err = 0;  // errno of the failure; 0 on success
  base::Error error;
};

// Reads a regular file whole. `err` is ENOENT when the file does not exist.
ReadOutcome ReadFile(const std::string& path);

struct Entry {
  std::string name;
  bool isDir = false;  // judged without following a symbolic link
};

// The entries of a folder sorted by name (byte order).
base::Result<std::vector<Entry>> ReadDir(const std::string& path);

// stat(2) of a path: 0 when it exists, else the errno; `error` names the path.
int Stat(const std::string& path, bool* isDir, base::Error* error);

std::string Join(const std::string& a, const std::string& b);

}  // namespace vytrig::suite::detail
