// Internal form of a compiled draft-4 schema: one Node per schema object,
// owned by Compiled; references between nodes are plain pointers into it.
// Immutable once compiled.
#pragma once

#include <re2/re2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vytrig::jsonValidation::detail {

enum TypeBit : uint8_t {
  kNull = 1,
  kBoolean = 2,
  kInteger = 4,
  kNumber = 8,  // also accepts integers
  kString = 16,
  kArray = 32,
  kObject = 64,
};

struct Node;

struct Pattern {
  std::string text;
  std::unique_ptr<RE2> re;
};

struct Dependency {
  std::vector<std::string> properties;  // property dependency
  const Node* schema = nullptr;         // schema dependency
};

struct Node {
  // A "$ref" node: in draft 4 its other keywords are ignored.
  bool isRef = false;
  std::string refPointer;
  const Node* ref = nullptr;

  uint8_t types = 0;  // 0: any type
  std::vector<std::string> typeNames;
  std::optional<nlohmann::json> enumValues;

  std::map<std::string, const Node*> properties;
  std::vector<std::pair<Pattern, const Node*>> patternProperties;
  bool additionalAllowed = true;
  const Node* additional = nullptr;
  std::vector<std::string> required;
  std::optional<uint64_t> minProperties, maxProperties;
  std::map<std::string, Dependency> dependencies;

  const Node* items = nullptr;              // one schema for every item
  std::vector<const Node*> tupleItems;      // positional schemas
  bool tuple = false;
  bool additionalItemsAllowed = true;
  const Node* additionalItems = nullptr;
  std::optional<uint64_t> minItems, maxItems;
  bool uniqueItems = false;

  std::optional<uint64_t> minLength, maxLength;
  std::optional<Pattern> pattern;
  std::string format;

  std::optional<double> minimum, maximum, multipleOf;
  bool exclusiveMinimum = false, exclusiveMaximum = false;

  std::vector<const Node*> allOf, anyOf, oneOf;
  const Node* notSchema = nullptr;
};

struct Compiled {
  std::vector<std::unique_ptr<Node>> nodes;
  const Node* root = nullptr;
};

// Whether a string is a valid value of the named format; unknown formats pass.
bool FormatMatches(const std::string& format, const std::string& value);

}  // namespace vytrig::jsonValidation::detail
