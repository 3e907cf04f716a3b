#include "vytrig/validation/validation.h"

#include "vytrig/assets/assets.h"
#include "vytrig/jsonValidation/schema_check.h"
#include "vytrig/jsonValidation/syntax.h"

namespace vytrig::validation {
namespace {

base::Status Check(std::string_view bytes, std::string_view schemaName, const char* missingSchema) {
  if (auto st = jsonValidation::ValidateJsonSyntax(bytes); !st) return st;
  auto schema = assets::Asset(schemaName);
  if (!schema) return base::Fail(missingSchema);
  auto r = jsonValidation::ValidateJsonAgainstSchema(bytes, *schema);
  if (!r) return base::Fail(r.error().AsError());
  return {};
}

}  // namespace

base::Status ValidateConfig(std::string_view bytes) {
  return Check(bytes, "schemas/configSchema.json", "config schema not found");
}
base::Status ValidateDevice(std::string_view bytes) {
  return Check(bytes, "schemas/deviceSchema.json", "device config schema not found");
}
base::Status ValidateGlobalResource(std::string_view bytes) {
  return Check(bytes, "schemas/resourceSchema.json", "resource config schema not found");
}
base::Status ValidateSuite(std::string_view bytes) {
  return Check(bytes, "schemas/suiteSchema.json", "suite schema not found");
}
base::Status ValidateGroup(std::string_view bytes) {
  return Check(bytes, "schemas/groupSchema.json", "group schema not found");
}
base::Status ValidateTestCase(std::string_view bytes) {
  return Check(bytes, "schemas/testSchema.json", "test schema not found");
}
base::Status ValidateJSONStateMachine(std::string_view bytes) {
  return Check(bytes, "schemas/jsonStateMachineSchema.json", "json test orchestrator schema not found");
}

}  // namespace vytrig::validation
