#include "base/jsonio/json_reader.h"

#include <gtest/gtest.h>

namespace base::jsonio {
namespace {

TEST(JsonReaderTest, CaseInsensitiveKeysAndTypedReads) {
  auto doc = nlohmann::json::parse(R"({"Name":"a","name":"exact","PORT":22,"slots":2.5,"list":[1,2],"n":null})");
  Reader r;
  std::string name;
  int64_t port = 0;
  r.Text(doc, "name", name);
  r.Int(doc, "port", port);
  std::string untouched = "keep";
  r.Text(doc, "n", untouched);
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(name, "exact");
  EXPECT_EQ(port, 22);
  EXPECT_EQ(untouched, "keep");

  int64_t slots = 0;
  r.Int(doc, "slots", slots);
  ASSERT_FALSE(r.Ok());
  EXPECT_EQ(r.Err()->What(), "json: cannot unmarshal number 2.5 into field slots of type int64");
}

TEST(JsonReaderTest, NestedPathInError) {
  auto doc = nlohmann::json::parse(R"({"conn":{"port":"x"}})");
  Reader r;
  r.Object(doc, "conn", [&](const nlohmann::json& c) {
    int64_t p;
    r.Int(c, "port", p);
  });
  ASSERT_FALSE(r.Done());
  EXPECT_EQ(r.Err()->What(), "json: cannot unmarshal string into field conn.port of type int64");
}

}  // namespace
}  // namespace base::jsonio
