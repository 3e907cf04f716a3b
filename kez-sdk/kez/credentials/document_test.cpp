#include "kez-sdk/kez/credentials/document.h"

#include <gtest/gtest.h>

namespace kez::credentials {
namespace {

TEST(Document, ErrorsNeverQuoteTheInput) {
  struct Case {
    const char* name;
    std::string text;
    DocumentExtent extent;
    std::string error;  // "" for success
  };
  const Case cases[] = {
      {"object", R"({"SecretAccessKey":"s3cr3t"})", DocumentExtent::Whole, ""},
      {"null is an empty document", "null", DocumentExtent::Whole, ""},
      {"trailing text after the first value", R"({"a":1} more)", DocumentExtent::FirstValue, ""},
      {"trailing text in a whole document", R"({"a":"s3cr3t"} more)", DocumentExtent::Whole,
       "malformed JSON at byte 16"},
      {"broken inside a secret", R"({"SecretAccessKey":"s3cr3t" x})", DocumentExtent::Whole,
       "malformed JSON at byte 29"},
      {"cut short", R"({"SecretAccessKey":"s3cr)", DocumentExtent::FirstValue, "the JSON document ends early"},
      {"empty", "", DocumentExtent::Whole, "the JSON document ends early"},
      {"array", R"(["s3cr3t"])", DocumentExtent::Whole, "the JSON document is an array, not an object"},
      {"string", R"("s3cr3t")", DocumentExtent::FirstValue, "the JSON document is a string, not an object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto j = ParseDocument(c.text, c.extent);
    if (c.error.empty()) {
      EXPECT_TRUE(j) << j.error().What();
      continue;
    }
    ASSERT_FALSE(j);
    EXPECT_EQ(j.error().What(), c.error);
    EXPECT_EQ(j.error().What().find("s3cr"), std::string::npos);
  }
}

TEST(Document, TimesAreRFC3339) {
  auto j = nlohmann::json::parse(R"({"expiration":"2024-01-31T23:59:59Z","Bad":"yesterday","Num":5,"Null":null})");
  base::jsonio::Reader r;
  std::optional<platform::WallTime> t, untouched;
  ReadTime(r, j, "Expiration", t);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->time_since_epoch(), std::chrono::seconds(1706745599));
  ReadTime(r, j, "Null", untouched);
  ReadTime(r, j, "Missing", untouched);
  EXPECT_FALSE(untouched);
  EXPECT_TRUE(r.Ok());
  ReadTime(r, j, "Bad", untouched);
  ASSERT_FALSE(r.Ok());
  EXPECT_EQ(r.Err()->What(), "json: cannot read string into field Bad of type RFC 3339 time");
  base::jsonio::Reader r2;
  ReadTime(r2, j, "Num", untouched);
  EXPECT_FALSE(r2.Ok());
  EXPECT_FALSE(untouched);
}

}  // namespace
}  // namespace kez::credentials
