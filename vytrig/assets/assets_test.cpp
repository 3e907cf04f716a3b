#include "vytrig/assets/assets.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "vytrig/jsonValidation/draft4.h"

namespace vytrig::assets {
namespace {

TEST(Asset, EverySchemaIsEmbeddedAndCompiles) {
  for (const char* name :
       {"schemas/configSchema.json", "schemas/deviceSchema.json", "schemas/resourceSchema.json",
        "schemas/suiteSchema.json", "schemas/groupSchema.json", "schemas/testSchema.json",
        "schemas/jsonStateMachineSchema.json", "schemas/yamlStateMachineSchema.json"}) {
    auto text = Asset(name);
    ASSERT_TRUE(text) << name << ": " << text.error().What();
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << name;
    auto schema = jsonValidation::Schema::Compile(doc);
    EXPECT_TRUE(schema) << name << ": " << (schema ? "" : schema.error().What());
  }
  EXPECT_EQ(detail::EmbeddedFiles().size(), 8u);
}

TEST(Asset, BackslashReadsAsSlash) {
  auto slash = Asset("schemas/suiteSchema.json");
  auto backslash = Asset("schemas\\suiteSchema.json");
  ASSERT_TRUE(slash);
  ASSERT_TRUE(backslash);
  EXPECT_EQ(*slash, *backslash);
}

TEST(Asset, UnknownNameFails) {
  auto r = Asset("schemas/none.json");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().What(), "Asset schemas/none.json not found");
}

TEST(Asset, DamagedStoredBytesFailWithReadCause) {
  static const unsigned char junk[] = {0x1f, 0x8b, 0x08, 0x00, 0x01, 0x02};
  detail::Table table{{"schemas/x.json", std::span<const unsigned char>(junk, sizeof junk)}};
  auto r = detail::AssetFrom(table, "schemas\\x.json");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().What().rfind("Asset schemas\\x.json can't read by error: Read \"schemas/x.json\": ", 0), 0u)
      << r.error().What();
  ASSERT_NE(r.error().Cause(), nullptr);
  EXPECT_EQ(r.error().Cause()->What().rfind("Read \"schemas/x.json\": ", 0), 0u);
}

}  // namespace
}  // namespace vytrig::assets
