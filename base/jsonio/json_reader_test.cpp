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
  EXPECT_EQ(r.Err()->What(), "json: cannot read number 2.5 into field slots of type int64");
}

TEST(JsonReaderTest, NestedPathInError) {
  auto doc = nlohmann::json::parse(R"({"conn":{"port":"x"}})");
  Reader r;
  r.Object(doc, "conn", [&](const nlohmann::json& c) {
    int64_t p;
    r.Int(c, "port", p);
  });
  ASSERT_FALSE(r.Done());
  EXPECT_EQ(r.Err()->What(), "json: cannot read string into field conn.port of type int64");
}

TEST(JsonReaderTest, TextListTellsAbsentFromEmptyAndRefusesOtherElements) {
  auto doc = nlohmann::json::parse(R"({"Empty":[],"Names":["a","b"],"Mixed":["a",2],"None":null})");
  Reader r;
  std::vector<std::string> out{"keep"};
  EXPECT_FALSE(r.TextList(doc, "missing", out));
  EXPECT_FALSE(r.TextList(doc, "none", out));
  EXPECT_EQ(out, std::vector<std::string>{"keep"});
  EXPECT_TRUE(r.TextList(doc, "empty", out));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(r.TextList(doc, "names", out));
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(r.TextList(doc, "mixed", out));
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b"})) << "unchanged on an error";
  ASSERT_FALSE(r.Ok());
  EXPECT_EQ(r.Err()->What(), "json: cannot read number 2 into field mixed.1 of type string");
}

}  // namespace
}  // namespace base::jsonio
