// A small JSONPath engine for the dialect that suite files and test-case
// processes use: "$", ".name" members, "[n]" indexes (negative counts from the
// end), "[a,b]" index lists, "[a:b]" slices including both bounds, "[*]", and
// "[?(...)]" filters comparing "@." paths with literals, other "@." paths or
// "$." paths by <, <=, ==, >=, > or testing them with "exists" (or alone).
// There is no recursive descent (".."). Parsing and lookup are pure functions
// over immutable inputs and may be called from any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result/result.h"

namespace base::jsonpath {

// A document whose top-level members are kept apart (layers of definitions
// over a stored document). A lookup that begins with a member reads only that
// member, so large documents are not copied; other paths read Whole().
class Root {
 public:
  virtual ~Root() = default;
  virtual const nlohmann::json* Member(std::string_view name) const = 0;
  virtual nlohmann::json Whole() const = 0;
};

// A parsed path, reusable for many lookups.
class Path {
 public:
  // Parses a path that begins with "$".
  static Result<Path> Parse(std::string_view text);

  // The value at the path. A path that fans out ("[*]", lists, slices,
  // filters) answers an array of the values found, leaving out elements that
  // lack the rest of the path; a plain path answers the value itself or an
  // error naming the missing member or index.
  Result<nlohmann::json> Lookup(const nlohmann::json& root) const;
  Result<nlohmann::json> Lookup(const Root& root) const;

  struct Impl;

 private:
  std::shared_ptr<const Impl> impl_;
};

// Parse and Lookup in one call.
Result<nlohmann::json> Lookup(const nlohmann::json& root, std::string_view path);

}  // namespace base::jsonpath
