// The suite's factory knows every state type a suite's state-machine file may
// name, and refuses the ones it does not know.
#include "vytrig/state/builders.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "vytrig/assets/assets.h"

namespace vytrig::state {
namespace {

// Every "Type" the embedded state-machine schema accepts.
std::vector<std::string> SchemaTypes() {
  auto schema = assets::Asset("schemas/jsonStateMachineSchema.json");
  EXPECT_TRUE(schema) << schema.error().What();
  if (!schema) return {};
  std::vector<std::string> types;
  const auto doc = nlohmann::json::parse(*schema);
  for (const auto& shape : doc.at("/definitions/state/oneOf"_json_pointer)) {
    for (const auto& type : shape.at("/properties/Type/enum"_json_pointer)) types.push_back(type.get<std::string>());
  }
  return types;
}

TEST(BuildersTest, EveryTypeOfTheSchemaHasABuilder) {
  auto factory = workflow::NewStateFactory(SuiteStateBuilders());
  auto types = SchemaTypes();
  ASSERT_GE(types.size(), 13u);
  for (const auto& type : types) {
    auto state = factory->NewState(type, R"({"Type":")" + type + R"(","Next":"Succeed"})");
    if (!state) {
      EXPECT_EQ(state.error().What().find("could not find builder"), std::string::npos) << type;
    }
  }
  auto unknown = factory->NewState("Teleport", R"({"Type":"Teleport","Next":"Succeed"})");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().What(), "could not find builder for the state: Teleport");
}

}  // namespace
}  // namespace vytrig::state
