#include "base/jsonio/json_writer.h"

#include <gtest/gtest.h>

namespace base::jsonio {
namespace {

using nlohmann::ordered_json;

TEST(JsonWriterTest, Styles) {
  ordered_json doc = {{"suites", nullptr}, {"title", "A & <b>"}, {"n", 3}, {"list", ordered_json::array({1, 2})},
                      {"empty", ordered_json::object()}};
  struct Case {
    const char* name;
    WriteOptions o;
    std::string want;
  };
  WriteOptions four;
  four.Indent = "    ";
  four.TrailingNewline = true;
  WriteOptions tab;
  tab.Indent = "\t";
  WriteOptions raw;
  raw.EscapeHtml = false;
  raw.SortKeys = true;
  const Case cases[] = {
      {"compact", {}, R"({"suites":null,"title":"A \u0026 \u003cb\u003e","n":3,"list":[1,2],"empty":{}})"},
      {"four blanks", four,
       "{\n    \"suites\": null,\n    \"title\": \"A \\u0026 \\u003cb\\u003e\",\n    \"n\": 3,\n    \"list\": [\n"
       "        1,\n        2\n    ],\n    \"empty\": {}\n}\n"},
      {"tab", tab,
       "{\n\t\"suites\": null,\n\t\"title\": \"A \\u0026 \\u003cb\\u003e\",\n\t\"n\": 3,\n\t\"list\": [\n\t\t1,\n\t\t2\n\t],\n"
       "\t\"empty\": {}\n}"},
      {"sorted without html escapes", raw, R"({"empty":{},"list":[1,2],"n":3,"suites":null,"title":"A & <b>"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(Write(doc, c.o), c.want) << c.name;
}

TEST(JsonWriterTest, NumbersAndEscapes) {
  struct Case {
    ordered_json v;
    std::string want;
  };
  const Case cases[] = {
      {1.5, "1.5"},       {2.0, "2"},          {0.1, "0.1"},        {1e21, "1e+21"},
      {-7, "-7"},         {"a\"b\\c\n", R"("a\"b\\c\n")"},         {std::string("\x01"), R"("\u0001")"},
      {true, "true"},     {100000.0, "100000"},
  };
  for (const auto& c : cases) EXPECT_EQ(Write(c.v), c.want) << c.v.dump();
}

TEST(JsonWriterTest, TextThatIsNotUtf8GetsReplacementCharacters) {
  struct Case {
    std::string text, want;
  };
  const Case cases[] = {
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"a\xff" "b", R"("a\ufffdb")"},
      {"\xc3", R"("\ufffd")"},                      // cut short
      {"\xc0\xaf", R"("\ufffd\ufffd")"},            // overlong
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},  // a surrogate
      {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // past U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.text), c.want);
  EXPECT_EQ(Write(ordered_json{{"m", "x\x80"}}), R"({"m":"x\ufffd"})");
}

}  // namespace
}  // namespace base::jsonio
