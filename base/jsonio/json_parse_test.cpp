#include "base/jsonio/json_parse.h"

#include <gtest/gtest.h>

namespace base::jsonio {
namespace {

TEST(JsonParseTest, SaysWhereTheTextWentWrong) {
  struct Case {
    const char* name;
    std::string text;
    bool firstValueOnly;
    std::string wantError;  // empty: parses
  };
  const Case cases[] = {
      {"object", R"({"a": [1, 2]})", false, ""},
      {"cut short", R"({"a": [1,)", false, "the JSON text ends too early"},
      {"empty text", "", false, "the JSON text ends too early"},
      {"bad literal", R"({"a": nope})", false, "invalid JSON at byte 8"},
      {"trailing words refused", R"({"a": 1} more)", false, "invalid JSON at byte 10"},
      {"trailing words ignored for the first value", R"({"a": 1} more)", true, ""},
  };
  for (const auto& c : cases) {
    auto r = Parse(c.text, {.FirstValueOnly = c.firstValueOnly});
    if (c.wantError.empty()) {
      ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error().What();
      EXPECT_EQ(r->at("a").is_null(), false) << c.name;
    } else {
      ASSERT_FALSE(r.has_value()) << c.name;
      EXPECT_EQ(r.error().What(), c.wantError) << c.name;
    }
  }
}

}  // namespace
}  // namespace base::jsonio
