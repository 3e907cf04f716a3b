// libFuzzer target: arbitrary bytes as a document (syntax check, then a check
// against a schema using every keyword) and as a schema (compiled, then used
// on a fixed document).
// Built by fuzz builds (-DVYT_FUZZ=ON with clang 16, see the README).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vytrig/jsonValidation/draft4.h"
#include "vytrig/jsonValidation/schema_check.h"
#include "vytrig/jsonValidation/syntax.h"

namespace {

constexpr std::string_view kSchema = R"({
  "definitions": {"s": {"type": "string", "minLength": 1, "pattern": "^[^:]+$"}},
  "type": ["object", "array"],
  "properties": {"a": {"$ref": "#/definitions/s"}, "n": {"type": "integer", "minimum": 1, "maximum": 9}},
  "patternProperties": {"^x-": {"oneOf": [{"format": "ipv4"}, {"format": "ipv6"}]}},
  "additionalProperties": {"anyOf": [{"$ref": "#"}, {"enum": [1, "a", null]}]},
  "required": ["a"],
  "items": {"allOf": [{"$ref": "#"}, {"not": {"type": "null"}}]},
  "uniqueItems": true
})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (vytrig::jsonValidation::ValidateJsonSyntax(input)) {
    (void)vytrig::jsonValidation::ValidateJsonAgainstSchema(input, kSchema);
    auto asSchema = nlohmann::json::parse(input, nullptr, false);
    if (!asSchema.is_discarded()) {
      auto schema = vytrig::jsonValidation::Schema::Compile(asSchema);
      if (schema) {
        (void)schema->Validate(nlohmann::json::parse(R"({"a":[1,"x",{"b":null}],"c":2.5})"),
                               vytrig::jsonValidation::CustomSchemaErrorMessagesLocale());
      }
    }
  }
  return 0;
}
