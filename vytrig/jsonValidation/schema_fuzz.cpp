// libFuzzer target: arbitrary bytes as a document (syntax check, then a check
// against a schema using every keyword) and as a schema (compiled, then used
// on a fixed document).
// Build (clang 16 from VYT_FUZZ_DEPS=1 scripts/install-deps; its concepts
// macro is raised so that libstdc++ offers std::expected):
//   cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_C_COMPILER=clang-16 \
//     -DVYT_FUZZ=ON -DVYT_BENCHMARKS=OFF -DBUILD_TESTING=OFF \
//     "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address -D__cpp_concepts=202002L -Wno-macro-redefined"
//   cmake --build build/fuzz --target <this target>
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
