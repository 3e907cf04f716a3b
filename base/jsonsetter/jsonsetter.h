// Writes a value into a JSON document at a dotted path. Segments are split at
// "."; a backslash makes the next character part of the segment; missing
// objects on the way are created; a segment of decimal digits addresses an
// array element (a new array is padded with nulls up to it); "-1" appends to
// an array; a segment that begins with ":" is always an object key (the colon
// is dropped). Pure functions; call from any thread on documents you own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result/result.h"

namespace base::jsonsetter {

// One parsed segment of a dotted path.
struct Segment {
  std::string text;
  bool forcedKey = false;  // written as ":name"
};

// Splits a dotted path; refuses an empty path or a dangling backslash.
Result<std::vector<Segment>> ParsePath(std::string_view path);

// Stores value at path in doc. A null doc stands for an empty document, so
// its first segment decides whether the root becomes an object or an array.
// A scalar in the way is replaced by the container the path needs.
Status Set(nlohmann::json& doc, std::string_view path, nlohmann::json value);

}  // namespace base::jsonsetter
