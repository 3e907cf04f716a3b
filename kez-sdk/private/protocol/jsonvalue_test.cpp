#include "kez-sdk/private/protocol/jsonvalue.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kez::protocol {
namespace {

TEST(EncodeJSONValue, Modes) {
  const JSONValue v = JSONValue::parse(R"({"b":[1,2.5,"<a&b>"],"a":{"y":null,"x":true}})");
  const std::string raw = R"({"a":{"x":true,"y":null},"b":[1,2.5,"\u003ca\u0026b\u003e"]})";
  struct Case {
    EscapeMode mode;
    std::string want;
  };
  const Case cases[] = {
      {NoEscape, raw},
      {Base64Escape,
       "eyJhIjp7IngiOnRydWUsInkiOm51bGx9LCJiIjpbMSwyLjUsIlx1MDAzY2FcdTAwMjZiXHUwMDNlIl19"},
      {QuotedEscape, R"("{\"a\":{\"x\":true,\"y\":null},\"b\":[1,2.5,\"\\u003ca\\u0026b\\u003e\"]}")"},
  };
  for (const auto& c : cases) {
    auto text = EncodeJSONValue(v, c.mode);
    ASSERT_TRUE(text) << c.mode;
    EXPECT_EQ(*text, c.want) << c.mode;
    auto back = DecodeJSONValue(*text, c.mode);
    ASSERT_TRUE(back) << c.mode << ": " << back.error().What();
    EXPECT_EQ(*back, v) << c.mode;
  }
}

TEST(EncodeJSONValue, Base64PaddingRoundTrips) {
  for (const char* doc : {R"({})", R"({"a":1})", R"({"ab":1})", R"({"abc":1})"}) {
    const JSONValue v = JSONValue::parse(doc);
    auto text = EncodeJSONValue(v, Base64Escape);
    ASSERT_TRUE(text);
    auto back = DecodeJSONValue(*text, Base64Escape);
    ASSERT_TRUE(back) << *text;
    EXPECT_EQ(*back, v);
  }
}

TEST(DecodeJSONValue, Errors) {
  struct Case {
    std::string text;
    EscapeMode mode;
  };
  const Case cases[] = {
      {"{", NoEscape},           {"[1,2]", NoEscape},       {"e30", Base64Escape},
      {"e3!=", Base64Escape},    {"{}", QuotedEscape},      {R"("{\q}")", QuotedEscape},
      {R"("{"}")", QuotedEscape}, {R"("\x4")", QuotedEscape},
  };
  for (const auto& c : cases) EXPECT_FALSE(DecodeJSONValue(c.text, c.mode)) << c.text;
  auto ok = DecodeJSONValue(R"("{\"k\":\"a\tb\"}")", QuotedEscape);
  EXPECT_FALSE(ok) << "a raw tab inside a JSON string is a JSON syntax error";
  auto esc = DecodeJSONValue(R"("{\"k\":\"\x41\"}")", QuotedEscape);
  ASSERT_TRUE(esc);
  EXPECT_EQ((*esc)["k"], "A");
}

TEST(JSONValue, UnknownModeIsAProgrammingError) {
  try {
    (void)EncodeJSONValue(JSONValue::object(), static_cast<EscapeMode>(7));
    FAIL();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "EncodeJSONValue called with unknown EscapeMode, 7");
  }
  try {
    (void)DecodeJSONValue("{}", static_cast<EscapeMode>(3));
    FAIL();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "DecodeJSONValue called with unknown EscapeMode, 3");
  }
}

}  // namespace
}  // namespace kez::protocol
