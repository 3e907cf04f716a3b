#include "vytrig/common/httprest/field_reader.h"

#include <gtest/gtest.h>

namespace vytrig::common::httprest {
namespace {

struct Command {
  std::string Name;
  std::vector<std::string> Args;
  std::map<std::string, std::string> Env;
  std::string Data;
  std::int64_t Timeout = 0;
  std::optional<std::int64_t> Limit;
  bool Shell = false;
  bool HasInner = false;
  std::optional<nlohmann::json> Extra;
};

base::Status Read(const std::string& body, Command& c) {
  auto doc = ParseObject(body);
  if (!doc) return base::Fail(doc.error());
  FieldReader in(*doc);
  in.String("name", c.Name);
  in.Object(
      "command",
      [&](FieldReader& inner) {
        inner.StringList("args", c.Args);
        inner.StringMap("env", c.Env);
        inner.Bytes("data", c.Data);
      },
      &c.HasInner);
  in.Int64("timeout", c.Timeout);
  in.IntOrAbsent("limit", c.Limit);
  in.Bool("shell", c.Shell);
  in.Value("extra", c.Extra);
  return in.Result();
}

TEST(FieldReaderTest, ReadsRequestsInTheApisWords) {
  struct Case {
    const char* name;
    std::string body;
    std::string wantError;  // empty: read
  };
  const Case cases[] = {
      {"all kinds",
       R"({"name":"n","command":{"args":["a",null],"env":{"K":"v"},"data":"AP8="},"timeout":5,)"
       R"("limit":2,"shell":true,"extra":null,"unknown":1})",
       ""},
      {"keys match exactly", R"({"NAME":"n"})", ""},
      {"empty body", "", ""},
      {"wrong kind", R"({"shell":"yes"})", "cannot read \"shell\": want bool, got string"},
      {"fraction", R"({"timeout":1.5})", "cannot read \"timeout\": want a whole number, got number"},
      {"nested list element", R"({"command":{"args":[1]}})",
       "\"command\": cannot read \"args\": want array of strings, got number"},
      {"nested map value", R"({"command":{"env":{"K":2}}})",
       "\"command\": cannot read \"env\": want object of strings, got number"},
      {"bad base64", R"({"command":{"data":"***"}})",
       "\"command\": cannot read \"data\": not base64: length 3 is not a multiple of 4"},
      {"nested record of another kind", R"({"command":[]})", "cannot read \"command\": want object, got array"},
      {"document of another kind", "[]", "cannot read a JSON array into the request record"},
  };
  for (const auto& c : cases) {
    Command cmd;
    auto st = Read(c.body, cmd);
    EXPECT_EQ(st ? "" : st.error().What(), c.wantError) << c.name;
  }
  Command cmd;
  ASSERT_TRUE(Read(cases[0].body, cmd));
  EXPECT_EQ(cmd.Args, (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(cmd.Data, std::string("\0\xff", 2));
  EXPECT_EQ(cmd.Limit, 2);
  EXPECT_TRUE(cmd.HasInner);
  ASSERT_TRUE(cmd.Extra);
  EXPECT_TRUE(cmd.Extra->is_null()) << "an explicit null is kept";
  Command other;
  ASSERT_TRUE(Read(cases[1].body, other));
  EXPECT_EQ(other.Name, "");
}

}  // namespace
}  // namespace vytrig::common::httprest
