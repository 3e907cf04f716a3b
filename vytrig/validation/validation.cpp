#include "vytrig/validation/validation.h"

#include <array>

#include "vytrig/assets/assets.h"
#include "vytrig/jsonValidation/schema_check.h"
#include "vytrig/jsonValidation/syntax.h"

namespace vytrig::validation {
namespace {

struct KindInfo {
  const char* schema;
  const char* missing;
};

const KindInfo& Info(Kind kind) {
  static const std::array<KindInfo, 7> kInfo = {{
      {"schemas/configSchema.json", "config schema not found"},
      {"schemas/deviceSchema.json", "device config schema not found"},
      {"schemas/resourceSchema.json", "resource config schema not found"},
      {"schemas/suiteSchema.json", "suite schema not found"},
      {"schemas/groupSchema.json", "group schema not found"},
      {"schemas/testSchema.json", "test schema not found"},
      {"schemas/jsonStateMachineSchema.json", "json test orchestrator schema not found"},
  }};
  return kInfo[static_cast<size_t>(kind)];
}

// The embedded schemas never change while the program runs, so each is
// fetched (and decompressed) once.
const base::Result<std::string>& Schema(Kind kind) {
  static const std::array<base::Result<std::string>, 7> kSchemas = [] {
    std::array<base::Result<std::string>, 7> out;
    for (size_t i = 0; i < out.size(); ++i) out[i] = assets::Asset(Info(static_cast<Kind>(i)).schema);
    return out;
  }();
  return kSchemas[static_cast<size_t>(kind)];
}

base::Status Check(Kind kind, std::string_view bytes) {
  auto doc = ValidateAndParse(kind, bytes);
  if (!doc) return base::Fail(doc.error());
  return {};
}

}  // namespace

base::Result<nlohmann::json> ValidateAndParse(Kind kind, std::string_view bytes) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(bytes);
  } catch (const nlohmann::json::exception&) {
    // The syntax check words the failure with its line and character.
    if (auto st = jsonValidation::ValidateJsonSyntax(bytes); !st) return base::Fail(st.error());
    return base::Fail("cannot parse json because it is invalid");
  }
  const auto& schema = Schema(kind);
  if (!schema) return base::Fail(Info(kind).missing);
  if (auto st = jsonValidation::ValidateInterfaceAgainstSchema(doc, *schema); !st) return base::Fail(st.error());
  return doc;
}

base::Status ValidateConfig(std::string_view bytes) { return Check(Kind::Config, bytes); }
base::Status ValidateDevice(std::string_view bytes) { return Check(Kind::Device, bytes); }
base::Status ValidateGlobalResource(std::string_view bytes) { return Check(Kind::GlobalResource, bytes); }
base::Status ValidateSuite(std::string_view bytes) { return Check(Kind::Suite, bytes); }
base::Status ValidateGroup(std::string_view bytes) { return Check(Kind::Group, bytes); }
base::Status ValidateTestCase(std::string_view bytes) { return Check(Kind::TestCase, bytes); }
base::Status ValidateJSONStateMachine(std::string_view bytes) { return Check(Kind::JSONStateMachine, bytes); }

}  // namespace vytrig::validation
