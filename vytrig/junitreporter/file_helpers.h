// Small file and time helpers shared by the report writers. Stateless.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/result/result.h"
#include "vytrig/junitreporter/types/run_records.h"

namespace vytrig::junitreporter::detail {

// Result files and product-version files come from test cases; anything
// larger than this is refused rather than read into memory.
inline constexpr uintmax_t kMaxInputFileBytes = 64u << 20;

// The parts joined with "/" and cleaned ("a/", "b" -> "a/b").
std::string JoinPath(std::initializer_list<std::string> parts);

// The names in a folder, sorted by bytes.
base::Result<std::vector<std::string>> ListSorted(const std::string& folder);

// A whole file, refused when it is larger than maxBytes.
base::Result<std::string> ReadFileCapped(const std::string& path, uintmax_t maxBytes = kMaxInputFileBytes);

// Creates or truncates the file with mode 0644 and writes the bytes.
base::Status WriteFile(const std::string& path, const std::string& bytes);

// Whole seconds from `from` to `to`, rounded up; never below 0.
int64_t CeilSeconds(types::TimePoint from, types::TimePoint to);

}  // namespace vytrig::junitreporter::detail
