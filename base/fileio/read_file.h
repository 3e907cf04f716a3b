// Reading a whole file into memory with clear errors. Stateless; safe from
// any thread.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

#include "base/result/result.h"

namespace base::fileio {

// The file's bytes. Errors: "open <path>: <reason>", "read <path>: <reason>"
// (a folder reads as "Is a directory"), "<path> is larger than <n> bytes".
Result<std::string> ReadFile(const std::string& path, size_t maxBytes = std::numeric_limits<size_t>::max());

}  // namespace base::fileio
