// A JSON Schema (draft 4) compiled once and checked against any number of
// documents: types, enum, properties, patternProperties, additionalProperties,
// required, dependencies, items, lengths, patterns (RE2 syntax), numeric
// bounds, allOf/anyOf/oneOf/not, "$ref" within the schema ("#", JSON pointers)
// and the formats ipv4, ipv6, email, hostname, date-time and uri.
// A compiled Schema is immutable: Validate may run on many threads at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result/result.h"
#include "vytrig/jsonValidation/messages.h"

namespace vytrig::jsonValidation {

namespace detail {
struct Compiled;
}

class Schema {
 public:
  // Fails with a description when the schema is malformed (wrong keyword
  // types, bad patterns, unresolvable or circular "$ref", too deep).
  static base::Result<Schema> Compile(const nlohmann::json& schema);

  // One "<field path>: <description>" per violation, in document order; the
  // path of the document itself is "(root)". Empty when the document
  // conforms. Fails when the check cannot finish (a document nested too deep).
  base::Result<std::vector<std::string>> Validate(const nlohmann::json& document,
                                                  const Messages& messages) const;

 private:
  explicit Schema(std::shared_ptr<const detail::Compiled> compiled) : compiled_(std::move(compiled)) {}
  std::shared_ptr<const detail::Compiled> compiled_;
};

}  // namespace vytrig::jsonValidation
