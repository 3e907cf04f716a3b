// Reading a whole file into memory with clear errors. Stateless; safe from
// any thread.
#pragma once

#include <cstddef>
#include <string>

#include "base/result/result.h"

namespace base::fileio {

// Files this program reads whole (configuration, device and user-data
// files) are small; a bound keeps a wrong or hostile file from filling memory.
inline constexpr size_t kDefaultMaxFileBytes = size_t{64} << 20;

// The file's bytes. Errors: "open <path>: <reason>", "read <path>: <reason>"
// (a folder reads as "Is a directory"), "<path> is not a regular file" (a
// pipe or device), "<path> is larger than <n> bytes".
Result<std::string> ReadFile(const std::string& path, size_t maxBytes = kDefaultMaxFileBytes);

}  // namespace base::fileio
