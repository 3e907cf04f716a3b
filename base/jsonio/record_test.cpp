#include "base/jsonio/record.h"

#include <gtest/gtest.h>

namespace base::jsonio::recordtest {

struct Hop {
  int64_t Port = 0;
  std::vector<std::string> Args;
};
template <class C>
void Fields(C& c, Hop& r) {
  c("port", r.Port);
  c("args", r.Args, OmitEmpty);
}

struct Device {
  std::string Name;
  uint8_t Parity = 0;
  bool On = false;
  double Scale = 0;
  std::optional<Hop> Via;
  std::shared_ptr<Hop> Ref;
  std::vector<Hop> Hops;
  std::map<std::string, std::string> Tags;
  std::string Blob;
  nlohmann::json Raw;
};
template <class C>
void Fields(C& c, Device& r) {
  c("oldName", r.Name, ReadOnly);
  c("name", r.Name);
  c("parity", r.Parity, OmitEmpty);
  c("on", r.On);
  c("scale", r.Scale);
  c("via", r.Via, OmitEmpty);
  c("ref", r.Ref);
  c("hops", r.Hops, NullWhenEmpty);
  c("tags", r.Tags, OmitEmpty);
  c("blob", r.Blob, Base64 | NullWhenEmpty);
  c("raw", r.Raw);
}

Device Decoded(const std::string& text, const DecodeOptions& o, std::string* err = nullptr) {
  Device d;
  d.Name = "before";
  d.Via = Hop{7, {}};
  d.Ref = std::make_shared<Hop>();
  d.Hops = {Hop{}};
  auto st = Decode(nlohmann::json::parse(text), d, o);
  if (err) *err = st ? "" : st.error().What();
  return d;
}

TEST(RecordCodecTest, KeyMatching) {
  struct Case {
    const char* name;
    KeyMatch keys;
    std::string doc;
    std::string wantName;
  };
  const Case cases[] = {
      {"exact key, exact rule", KeyMatch::Exact, R"({"name":"a"})", "a"},
      {"other case ignored by the exact rule", KeyMatch::Exact, R"({"NAME":"a"})", "before"},
      {"other case read by the any-case rule", KeyMatch::AnyCase, R"({"NAME":"a"})", "a"},
      {"an exact key wins over case variants", KeyMatch::AnyCase, R"({"NAME":"a","name":"b","Name":"c"})", "b"},
      {"without an exact key the first variant in key order wins", KeyMatch::AnyCase,
       R"({"nAme":"x","NAME":"a","Name":"c"})", "a"},
      {"a read-only key is read before the written one", KeyMatch::AnyCase, R"({"oldName":"old"})", "old"},
      {"the written key read last wins over the read-only one", KeyMatch::AnyCase, R"({"oldName":"old","name":"new"})",
       "new"},
  };
  for (const auto& c : cases) {
    std::string err;
    DecodeOptions o;
    o.Keys = c.keys;
    Device d = Decoded(c.doc, o, &err);
    EXPECT_EQ(err, "") << c.name;
    EXPECT_EQ(d.Name, c.wantName) << c.name;
  }
}

TEST(RecordCodecTest, NullMembers) {
  struct Case {
    const char* name;
    NullMembers nulls;
    bool wantVia, wantRef;
    size_t wantHops;
    std::string wantName;
  };
  const std::string doc = R"({"name":null,"via":null,"ref":null,"hops":null,"raw":null})";
  const Case cases[] = {
      {"keep", NullMembers::Keep, true, true, 1, "before"},
      {"clear empties optional, reference and list fields only", NullMembers::Clear, false, false, 0, "before"},
  };
  for (const auto& c : cases) {
    std::string err;
    DecodeOptions o;
    o.Nulls = c.nulls;
    Device d = Decoded(doc, o, &err);
    EXPECT_EQ(err, "") << c.name;
    EXPECT_EQ(d.Via.has_value(), c.wantVia) << c.name;
    EXPECT_EQ(d.Ref != nullptr, c.wantRef) << c.name;
    EXPECT_EQ(d.Hops.size(), c.wantHops) << c.name;
    EXPECT_EQ(d.Name, c.wantName) << c.name;
    EXPECT_TRUE(d.Raw.is_null()) << c.name;
  }
  Device d = Decoded(R"({"hops":[null,{"port":2}],"tags":{"a":null}})", {});
  ASSERT_EQ(d.Hops.size(), 2u) << "a null element is a zero element";
  EXPECT_EQ(d.Hops[0].Port, 0);
  EXPECT_EQ(d.Hops[1].Port, 2);
  EXPECT_EQ(d.Tags.at("a"), "");
}

TEST(RecordCodecTest, NestedRecordsDecodeInPlace) {
  Device d = Decoded(R"({"via":{"args":["x"]},"ref":{"port":3}})", {});
  ASSERT_TRUE(d.Via);
  EXPECT_EQ(d.Via->Port, 7) << "keys the document lacks keep their values";
  EXPECT_EQ(d.Via->Args, std::vector<std::string>{"x"});
  EXPECT_EQ(d.Ref->Port, 3);
}

TEST(RecordCodecTest, IntegerRanges) {
  struct Case {
    std::string doc;
    std::string wantError;  // empty: read
  };
  const Case cases[] = {
      {R"({"parity":255})", ""},
      {R"({"parity":256})", "json: cannot read number 256 into field parity of type uint8"},
      {R"({"parity":-1})", "json: cannot read number -1 into field parity of type uint8"},
      {R"({"parity":1.5})", "json: cannot read number 1.5 into field parity of type uint8"},
      {R"({"parity":2.0})", "json: cannot read number 2.0 into field parity of type uint8"},
      {R"({"ref":{"port":9223372036854775807}})", ""},
      {R"({"ref":{"port":9223372036854775808}})",
       "json: cannot read number 9223372036854775808 into field ref.port of type int64"},
      {R"({"scale":3})", ""},
  };
  for (const auto& c : cases) {
    std::string err;
    Decoded(c.doc, {}, &err);
    EXPECT_EQ(err, c.wantError) << c.doc;
  }
}

TEST(RecordCodecTest, MessageStyles) {
  struct Case {
    const char* name;
    DecodeOptions o;
    std::string doc;
    std::string want;
  };
  const DecodeOptions unmarshal;
  const DecodeOptions rooted{.NumberText = false, .Root = "Device"};
  DecodeOptions expected;
  expected.Style = MessageStyle::Expected;
  const DecodeOptions quoted{.Style = MessageStyle::Quoted, .Root = "the device"};
  const Case cases[] = {
      {"unmarshal, nested path", unmarshal, R"({"hops":[{},{"port":"x"}]})",
       "json: cannot read string into field hops.1.port of type int64"},
      {"unmarshal, number text", unmarshal, R"({"name":5})",
       "json: cannot read number 5 into field name of type string"},
      {"unmarshal, list element", unmarshal, R"({"via":{"args":["a",true]}})",
       "json: cannot read bool into field via.args.1 of type string"},
      {"unmarshal, the document", unmarshal, "[]", "json: cannot read array into a value of type object"},
      {"unmarshal, base64", unmarshal, R"({"blob":"***"})", "json: field blob: not base64: length 3 is not a multiple of 4"},
      {"unmarshal with root, no number text", rooted, R"({"name":5})",
       "json: cannot read number into field Device.name of type string"},
      {"unmarshal with root, the document", rooted, "true",
       "json: cannot read bool into field Device of type object"},
      {"expected, nested path", expected, R"({"hops":[{},{"port":2.5}]})",
       "hops: [1]: port: expected an integer, got number 2.5"},
      {"expected, long value cut", expected, R"({"on":"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz"})",
       "on: expected a boolean, got string \"abcdefghijklmnopqrstuvwxyzabcdefghij..."},
      {"expected, the document", expected, "[1]", "expected an object, got array [1]"},
      {"expected, base64", expected, R"({"blob":"a"})", "blob: not base64: length 1 is not a multiple of 4"},
      {"quoted, a field", quoted, R"({"on":1})", "cannot read \"on\": want bool, got number"},
      {"quoted, nested", quoted, R"({"ref":{"port":1.5}})",
       "\"ref\": cannot read \"port\": want a whole number, got number"},
      {"quoted, list element", quoted, R"({"ref":{"args":[1]}})",
       "\"ref\": cannot read \"args\": want array of strings, got number"},
      {"quoted, map value", quoted, R"({"tags":{"a":{}}})", "cannot read \"tags\": want object of strings, got object"},
      {"quoted, bytes", quoted, R"({"blob":1})", "cannot read \"blob\": want base64 string, got number"},
      {"quoted, bad base64", quoted, R"({"blob":"a"})", "cannot read \"blob\": not base64: length 1 is not a multiple of 4"},
      {"quoted, the document", quoted, "[]", "cannot read a JSON array into the device"},
  };
  for (const auto& c : cases) {
    std::string err;
    Decoded(c.doc, c.o, &err);
    EXPECT_EQ(err, c.want) << c.name;
  }
}

TEST(RecordCodecTest, FirstErrorIsKept) {
  std::string err;
  Device d = Decoded(R"({"name":1,"on":"x","scale":2})", {}, &err);
  EXPECT_EQ(err, "json: cannot read number 1 into field name of type string");
  EXPECT_EQ(d.Scale, 0) << "reading stops at the first error";
}

TEST(RecordCodecTest, EncodingFlags) {
  Device d;
  EXPECT_EQ(Encode(d).dump(), R"({"name":"","on":false,"scale":0.0,"ref":null,"hops":null,"blob":null,"raw":null})")
      << "omitted when empty, null when empty, absent reference as null, read-only key never written";
  d.Name = "n";
  d.Parity = 2;
  d.Via = Hop{1, {}};
  d.Hops = {Hop{2, {"a"}}};
  d.Tags = {{"k", "v"}};
  d.Blob = std::string("\0\xff", 2);
  d.Raw = nlohmann::json{{"x", 1}};
  EXPECT_EQ(Encode(d).dump(), R"({"name":"n","parity":2,"on":false,"scale":0.0,"via":{"port":1},"ref":null,)"
                              R"("hops":[{"port":2,"args":["a"]}],"tags":{"k":"v"},"blob":"AP8=","raw":{"x":1}})");

  Device back;
  ASSERT_TRUE(Decode(nlohmann::json(Encode(d)), back));
  EXPECT_EQ(Encode(back), Encode(d)) << "what is written reads back the same";
  EXPECT_EQ(back.Blob, d.Blob);
}

}  // namespace base::jsonio::recordtest
