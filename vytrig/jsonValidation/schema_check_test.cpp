#include "vytrig/jsonValidation/schema_check.h"

#include <gtest/gtest.h>

#include "vytrig/jsonValidation/draft4.h"

namespace vytrig::jsonValidation {
namespace {

using nlohmann::json;

// Violations of `doc` against `schema`, with the custom table.
std::vector<std::string> Violations(const std::string& schema, const std::string& doc) {
  auto compiled = Schema::Compile(json::parse(schema));
  EXPECT_TRUE(compiled) << (compiled ? "" : compiled.error().What());
  if (!compiled) return {"<schema did not compile>"};
  auto v = compiled->Validate(json::parse(doc), CustomSchemaErrorMessagesLocale());
  EXPECT_TRUE(v);
  return v ? *v : std::vector<std::string>{"<check failed>"};
}

struct KeywordCase {
  const char* name;
  std::string schema;
  std::string doc;
  std::vector<std::string> want;  // empty: conforms
};

class Keyword : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(Keyword, ReportsExactlyTheExpectedLines) {
  const auto& c = GetParam();
  EXPECT_EQ(Violations(c.schema, c.doc), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Keyword,
    ::testing::Values(
        KeywordCase{"type_ok", R"({"type":"string"})", R"("a")", {}},
        KeywordCase{"type_wrong", R"({"type":"string"})", "3", {"(root): Invalid type. Expected: string, given: integer"}},
        KeywordCase{"type_list", R"({"type":["string","null"]})", "true", {"(root): Invalid type. Expected: string/null, given: boolean"}},
        KeywordCase{"integer_accepts_whole_float", R"({"type":"integer"})", "2.0", {}},
        KeywordCase{"integer_refuses_fraction", R"({"type":"integer"})", "2.5", {"(root): Invalid type. Expected: integer, given: number"}},
        KeywordCase{"number_accepts_integer", R"({"type":"number"})", "2", {}},
        KeywordCase{"required_names_key", R"({"type":"object","required":["id","title"]})", R"({"id":"x"})", {"(root): title is required"}},
        KeywordCase{"nested_path", R"({"properties":{"a":{"properties":{"b":{"type":"string"}}}}})", R"({"a":{"b":1}})", {"a.b: Invalid type. Expected: string, given: integer"}},
        KeywordCase{"array_item_path", R"({"items":{"type":"string"}})", R"(["a",1])", {"1: Invalid type. Expected: string, given: integer"}},
        KeywordCase{"additional_properties_false", R"({"properties":{"a":{}},"additionalProperties":false})", R"({"a":1,"b":2})", {"(root): Additional property b is not allowed"}},
        KeywordCase{"additional_properties_schema", R"({"additionalProperties":{"type":"string"}})", R"({"a":"x","b":2})", {"b: Invalid type. Expected: string, given: integer"}},
        KeywordCase{"pattern_properties", R"({"patternProperties":{"^x-":{"type":"integer"}},"additionalProperties":false})", R"({"x-a":1,"x-b":"s"})", {"x-b: Invalid type. Expected: integer, given: string"}},
        KeywordCase{"pattern_properties_block_additional", R"({"patternProperties":{"^x-":{}},"additionalProperties":false})", R"({"y":1})", {"(root): Additional property y is not allowed"}},
        KeywordCase{"min_length_counts_characters", R"({"minLength":2})", "\"\xc3\xa9\"", {"(root): String length must be greater than or equal to 2"}},
        KeywordCase{"max_length", R"({"maxLength":1})", R"("ab")", {"(root): String length must be less than or equal to 1"}},
        KeywordCase{"pattern", R"({"pattern":"^[^:]+$"})", R"("a:b")", {"(root): Does not match pattern '^[^:]+$'"}},
        KeywordCase{"enum", R"({"enum":["volume","device"]})", R"("disk")", {R"((root): (root) must be one of the following: "volume", "device")"}},
        KeywordCase{"min_items", R"({"minItems":1})", "[]", {"(root): Array must have at least 1 items"}},
        KeywordCase{"max_items", R"({"maxItems":1})", "[1,2]", {"(root): Array must have at most 1 items"}},
        KeywordCase{"unique_items", R"({"uniqueItems":true})", R"([{"a":1},2,{"a":1}])", {"(root): array items[0,2] must be unique"}},
        KeywordCase{"unique_numbers_compare_by_value", R"({"uniqueItems":true})", "[1, 1.0]", {"(root): array items[0,1] must be unique"}},
        KeywordCase{"tuple_items_no_additional", R"({"items":[{"type":"string"}],"additionalItems":false})", R"(["a","b"])", {"(root): No additional items allowed on array"}},
        KeywordCase{"minimum_maximum", R"({"minimum":1,"maximum":65535})", "0", {"(root): Must be greater than or equal to 1"}},
        KeywordCase{"exclusive_maximum", R"({"maximum":3,"exclusiveMaximum":true})", "3", {"(root): Must be less than 3"}},
        KeywordCase{"multiple_of", R"({"multipleOf":0.5})", "1.25", {"(root): Must be a multiple of 0.5"}},
        KeywordCase{"min_properties", R"({"minProperties":1})", "{}", {"(root): Must have at least 1 properties"}},
        KeywordCase{"dependencies", R"({"dependencies":{"a":["b"]}})", R"({"a":1})", {"(root): Has a dependency on b"}},
        KeywordCase{"one_of_none_custom_text", R"({"oneOf":[{"type":"string"},{"type":"integer"}]})", "true", {"(root): Does not match a valid configuration format"}},
        KeywordCase{"one_of_two_custom_text", R"({"oneOf":[{"type":"number"},{"type":"integer"}]})", "1", {"(root): Does not match a valid configuration format"}},
        KeywordCase{"one_of_exactly_one", R"({"oneOf":[{"type":"number"},{"type":"string"}]})", "1", {}},
        KeywordCase{"any_of", R"({"anyOf":[{"type":"string"},{"type":"integer"}]})", "true", {"(root): Must validate at least one schema (anyOf)"}},
        KeywordCase{"all_of_reports_parts", R"({"allOf":[{"type":"object"},{"required":["a"]}]})", "{}", {"(root): a is required", "(root): Must validate all the schemas (allOf)"}},
        KeywordCase{"not", R"({"not":{"type":"string"}})", R"("a")", {"(root): Must not validate the schema (not)"}},
        KeywordCase{"ref_to_definitions", R"({"definitions":{"s":{"type":"string","minLength":1}},"properties":{"a":{"$ref":"#/definitions/s"}}})", R"({"a":""})", {"a: String length must be greater than or equal to 1"}},
        KeywordCase{"ref_to_root_recursion", R"({"type":"object","properties":{"child":{"$ref":"#"},"v":{"type":"integer"}}})", R"({"child":{"child":{"v":"x"}}})", {"child.child.v: Invalid type. Expected: integer, given: string"}},
        KeywordCase{"ref_escaped_pointer", R"({"definitions":{"a/b":{"type":"integer"}},"items":{"$ref":"#/definitions/a~1b"}})", R"(["x"])", {"0: Invalid type. Expected: integer, given: string"}},
        KeywordCase{"format_ipv4_ok", R"({"format":"ipv4"})", R"("192.168.0.10")", {}},
        KeywordCase{"format_ipv4_bad", R"({"format":"ipv4"})", R"("256.1.1.1")", {"(root): Does not match format 'ipv4'"}},
        KeywordCase{"format_ipv4_leading_zero", R"({"format":"ipv4"})", R"("01.1.1.1")", {"(root): Does not match format 'ipv4'"}},
        KeywordCase{"format_ipv6_ok", R"({"format":"ipv6"})", R"("fe80::1")", {}},
        KeywordCase{"format_ipv6_bad", R"({"format":"ipv6"})", R"("1.2.3.4")", {"(root): Does not match format 'ipv6'"}},
        KeywordCase{"format_either_address", R"({"oneOf":[{"format":"ipv4"},{"format":"ipv6"}]})", R"("::1")", {}},
        KeywordCase{"format_hostname", R"({"format":"hostname"})", R"("-bad.example")", {"(root): Does not match format 'hostname'"}},
        KeywordCase{"format_date_time", R"({"format":"date-time"})", R"("2024-01-02T03:04:05Z")", {}},
        KeywordCase{"format_ignores_non_strings", R"({"format":"ipv4"})", "5", {}},
        KeywordCase{"unknown_format_passes", R"({"format":"color"})", R"("red")", {}},
        KeywordCase{"several_violations_in_order", R"({"required":["a"],"properties":{"b":{"type":"string"},"c":{"type":"string"}}})", R"({"b":1,"c":2})",
                    {"(root): a is required", "b: Invalid type. Expected: string, given: integer", "c: Invalid type. Expected: string, given: integer"}}),
    [](const auto& info) { return info.param.name; });

struct BadSchemaCase {
  const char* name;
  std::string schema;
  std::string want;  // part of the error text
};

class BadSchema : public ::testing::TestWithParam<BadSchemaCase> {};

TEST_P(BadSchema, FailsToCompileWithAReason) {
  auto r = Schema::Compile(json::parse(GetParam().schema));
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().What().find(GetParam().want), std::string::npos) << r.error().What();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSchema,
    ::testing::Values(BadSchemaCase{"unknown_type", R"({"type":"text"})", "unknown type 'text'"},
                      BadSchemaCase{"bad_pattern", R"({"pattern":"("})", "does not compile"},
                      BadSchemaCase{"dangling_ref", R"({"$ref":"#/definitions/none"})", "points to nothing"},
                      BadSchemaCase{"remote_ref", R"({"$ref":"other.json#/a"})", "only references within the schema"},
                      BadSchemaCase{"circular_ref", R"({"definitions":{"a":{"$ref":"#/definitions/b"},"b":{"$ref":"#/definitions/a"}},"$ref":"#/definitions/a"})", "circular $ref"},
                      BadSchemaCase{"negative_min_length", R"({"minLength":-1})", "non-negative integer"},
                      BadSchemaCase{"schema_not_object", R"({"properties":{"a":3}})", "is not an object"}),
    [](const auto& info) { return info.param.name; });

TEST(ValidateJsonAgainstSchema, ViolationsUseHeadingAndCodeTwo) {
  auto r = ValidateJsonAgainstSchema(R"({"b":1})", R"({"required":["a","c"]})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Code, kSchemaViolation);
  EXPECT_EQ(r.error().Message,
            "The document is not compatible with schema. \n see errors : \n- (root): a is required\n- (root): c is required\n");
  EXPECT_EQ(r.error().Text().rfind("2 - The document is not compatible with schema.", 0), 0u);
  EXPECT_TRUE(ValidateJsonAgainstSchema(R"({"a":1,"c":2})", R"({"required":["a","c"]})"));
}

TEST(ValidateJsonAgainstSchema, UnloadableSchemaOrDocumentIsCodeOne) {
  auto badSchema = ValidateJsonAgainstSchema("{}", "{not json");
  ASSERT_FALSE(badSchema);
  EXPECT_EQ(badSchema.error().Code, kLoadFailed);
  auto badDoc = ValidateJsonAgainstSchema("{", "{}");
  ASSERT_FALSE(badDoc);
  EXPECT_EQ(badDoc.error().Code, kLoadFailed);
}

TEST(ValidateJsonAgainstSchema, DeepDocumentAgainstRecursiveSchemaEndsWithCodeOne) {
  std::string deep = std::string(5000, '[') + std::string(5000, ']');
  auto r = ValidateJsonAgainstSchema(deep, R"({"items":{"$ref":"#"}})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Code, kLoadFailed);
}

TEST(ValidateInterfaceAgainstSchema, ChecksInMemoryValues) {
  EXPECT_TRUE(ValidateInterfaceAgainstSchema(json{{"a", 1}}, R"({"required":["a"]})"));
  auto r = ValidateInterfaceAgainstSchema(json::object(), R"({"required":["a"]})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().What(), "2 - The document is not compatible with schema. \n see errors : \n- (root): a is required\n");
}

TEST(ValidateInterfaceAgainstSchema, YamlValuesNeedTextKeys) {
  auto intKey = ValidateInterfaceAgainstSchema(YAML::Load("a:\n  1: x\n"), "{}");
  ASSERT_FALSE(intKey);
  EXPECT_EQ(intKey.error().What(), "non-string map key types are not allowed");
  auto listKey = ValidateInterfaceAgainstSchema(YAML::Load("- {[1]: x}\n"), "{}");
  ASSERT_FALSE(listKey);
  EXPECT_EQ(listKey.error().What(), "non-string map key types are not allowed");
  EXPECT_TRUE(ValidateInterfaceAgainstSchema(YAML::Load("\"1\": x\n"), "{}"));
}

TEST(YamlToJson, ResolvesPlainScalars) {
  auto v = YamlToJson(YAML::Load("a: 1\nb: '1'\nc: true\nd: ~\ne: 2.5\nf: text\ng: [x, 3]\n"));
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, json::parse(R"({"a":1,"b":"1","c":true,"d":null,"e":2.5,"f":"text","g":["x",3]})"));
}

}  // namespace
}  // namespace vytrig::jsonValidation
