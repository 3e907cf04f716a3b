#include "kez-sdk/private/protocol/eventstream/eventstream.h"

#include <gtest/gtest.h>

#include "kez-sdk/private/protocol/base64.h"
#include "kez-sdk/private/protocol/eventstream/test_frames.h"

namespace kez::protocol::eventstream {
namespace {

namespace tf = testframes;

std::pair<Message, kezerr::Err> DecodeOne(const std::string& bytes) {
  platform::BytesReader r(bytes);
  std::string buf;
  return Decode(r, buf);
}

std::string ErrText(const kezerr::Err& e) { return e ? e->What() : "no error"; }

TEST(Decode, EmptyMessageIsSixteenBytes) {
  std::string frame = tf::Frame({}, "");
  ASSERT_EQ(frame.size(), 16u);
  auto [msg, err] = DecodeOne(frame);
  ASSERT_EQ(err, nullptr) << ErrText(err);
  EXPECT_TRUE(msg.Headers.empty());
  EXPECT_FALSE(msg.Payload);
}

TEST(Decode, EveryHeaderTypeAndItsTextForm) {
  std::string uuid("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16);
  std::string frame = tf::Frame({tf::Bool("t", true), tf::Bool("f", false), tf::Int("i8", 2, -1),
                                 tf::Int("i16", 3, -1), tf::Int("i32", 4, 5), tf::Int("i64", 5, INT64_MIN),
                                 tf::Bin("bin", "\x01\x02\x03"), tf::Str("str", "text"), tf::Int("ts", 8, -1),
                                 {"uuid", 9, uuid}},
                                "payload");
  auto [msg, err] = DecodeOne(frame);
  ASSERT_EQ(err, nullptr) << ErrText(err);
  ASSERT_EQ(msg.Payload, "payload");
  std::vector<std::pair<std::string, std::string>> want = {
      {"t", "true"},        {"f", "false"},        {"i8", "0x-1"},  {"i16", "0x-001"},
      {"i32", "0x00000005"}, {"i64", "0x-8000000000000000"},        {"bin", "AQID"},
      {"str", "text"},      {"ts", "-1"},          {"uuid", "00112233-4455-6677-8899-AABBCCDDEEFF"}};
  std::vector<std::pair<std::string, std::string>> got;
  for (auto& h : msg.Headers) got.emplace_back(h.Name, h.Value->String());
  EXPECT_EQ(got, want);
  EXPECT_EQ(ValueTypeString(static_cast<uint8_t>(msg.Headers.Get("bin")->valueType())), "byte_array");
  EXPECT_EQ(msg.Headers.Get("i32")->TypeName(), "Int32Value");
  EXPECT_EQ(std::dynamic_pointer_cast<const TimestampValue>(msg.Headers.Get("ts"))->Get(),
            std::chrono::system_clock::time_point(std::chrono::milliseconds(-1)));
  EXPECT_EQ(ValueTypeString(10), "unknown value type 10");

  // The package's own encoder writes the same block the test wrote.
  std::string block;
  ASSERT_EQ(EncodeHeaders(block, msg.Headers), nullptr);
  EXPECT_EQ(block, frame.substr(12, frame.size() - 12 - 4 - 7));
}

TEST(Decode, RepeatedNameKeepsFirstPositionAndLastValue) {
  auto [msg, err] = DecodeOne(tf::Frame({tf::Str("a", "1"), tf::Str("b", "2"), tf::Str("a", "3")}, ""));
  ASSERT_EQ(err, nullptr) << ErrText(err);
  std::vector<std::string> names;
  for (auto& h : msg.Headers) names.push_back(h.Name + "=" + h.Value->String());
  EXPECT_EQ(names, (std::vector<std::string>{"a=3", "b=2"}));
}

TEST(Decode, StreamOfMessagesAndItsEnd) {
  std::string stream = tf::Frame({tf::Str("n", "1")}, std::string(5000, 'x')) + tf::Frame({}, "yy") + tf::Frame({}, "");
  platform::BytesReader r(stream);
  std::string buf;
  auto [m1, e1] = Decode(r, buf);
  ASSERT_EQ(e1, nullptr) << ErrText(e1);
  EXPECT_EQ(m1.Payload->size(), 5000u);
  buf = std::move(*m1.Payload);
  auto [m2, e2] = Decode(r, buf);
  ASSERT_EQ(e2, nullptr) << ErrText(e2);
  EXPECT_EQ(m2.Payload, "yy");
  EXPECT_GE(m2.Payload->capacity(), 5000u) << "the payload went into the storage handed back";
  auto [m3, e3] = Decode(r, buf);
  ASSERT_EQ(e3, nullptr);
  EXPECT_FALSE(m3.Payload);
  auto [m4, e4] = Decode(r, buf);
  EXPECT_EQ(e4, platform::ErrEndOfData()) << "a stream ending between messages ends normally";
}

TEST(Decode, LengthChecksComeBeforeTheCRC) {
  auto prelude = [](uint64_t total, uint64_t headers, bool goodCRC) {
    std::string p = tf::BE(total, 4) + tf::BE(headers, 4);
    return p + tf::BE(goodCRC ? tf::Crc32(p) : 0, 4) + std::string(64, '\0');
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::string want;
  };
  std::vector<Case> cases = {
      {"zero total", prelude(0, 0, true), "message prelude length invalid, 16908304/0, <nil>"},
      {"total over the limit, bad CRC too", prelude(16908305, 0, false),
       "message prelude length invalid, 16908304/16908305, <nil>"},
      {"headers over the limit", prelude(200016, 200000, true), "message headers length invalid, 131072/200000, <nil>"},
      {"total shorter than its parts", prelude(10, 0, true),
       "message payload length invalid, 16777216/4294967290, <nil>"},
      {"payload over the limit", prelude(16908304, 0, true), "message payload length invalid, 16777216/16908288, <nil>"},
      {"largest lengths pass to the CRC", prelude(16908304, 131072, false), "message checksum mismatch"},
      {"headers at the limit pass", prelude(131072 + 16, 131072, false), "message checksum mismatch"},
  };
  for (auto& c : cases) {
    auto [msg, err] = DecodeOne(c.bytes);
    EXPECT_EQ(ErrText(err), c.want) << c.name;
  }
}

TEST(Decode, CorruptAndTruncatedFrames) {
  std::string good = tf::Frame({tf::Str(":message-type", "event")}, "0123456789");
  for (size_t bit = 0; bit < 64; ++bit) {
    std::string bad = good;
    bad[bit / 8] = static_cast<char>(bad[bit / 8] ^ (1 << (bit % 8)));
    auto [msg, err] = DecodeOne(bad);
    ASSERT_NE(err, nullptr) << "bit " << bit;
    bool length = kezerr::As<LengthError>(err) != nullptr;
    bool checksum = kezerr::As<ChecksumError>(err) != nullptr;
    bool cut = err == platform::ErrUnexpectedEndOfData();
    EXPECT_TRUE(length || checksum || cut) << "bit " << bit << ": " << ErrText(err);
  }
  std::string payloadFlip = good;
  payloadFlip[good.size() - 6] ^= 1;
  EXPECT_EQ(ErrText(DecodeOne(payloadFlip).second), "message checksum mismatch");

  for (size_t cut = 1; cut < good.size(); ++cut) {
    auto [msg, err] = DecodeOne(good.substr(0, cut));
    EXPECT_EQ(err, platform::ErrUnexpectedEndOfData()) << "cut at " << cut << ": " << ErrText(err);
  }
}

TEST(Decode, HeaderBlockEdges) {
  struct Case {
    const char* name;
    std::string block;
    std::string want;  // the error, or the headers as name=value
  };
  std::vector<Case> cases = {
      {"unknown type", tf::Block({{"x", 10, ""}}), "unknown value type 10"},
      {"length byte last", tf::Block({tf::Str("a", "1")}) + "\x05", "a=1"},
      {"zero length byte last", tf::Block({tf::Str("a", "1")}) + std::string(1, '\0'), "unexpected end of data"},
      {"block ends inside a name", std::string("\x05" "ab", 3), "unexpected end of data"},
      {"block ends inside a value", tf::Block({{"a", 7, std::string("\x00\x09" "short", 7)}}), "unexpected end of data"},
      {"empty name", tf::Block({tf::Str("", "v")}), "=v"},
      {"longest text value", tf::Block({tf::Str("big", std::string(65535, 'q'))}), "big=" + std::string(65535, 'q')},
  };
  for (auto& c : cases) {
    auto [msg, err] = DecodeOne(tf::FrameOf(c.block, "p"));
    std::string got;
    if (err) {
      got = ErrText(err);
    } else {
      for (auto& h : msg.Headers) got += h.Name + "=" + h.Value->String();
    }
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST(Headers, SetGetDelAndClone) {
  Headers hs;
  hs.Set("a", std::make_shared<StringValue>("1"));
  hs.Set("b", std::make_shared<BoolValue>(true));
  hs.Set("a", std::make_shared<StringValue>("2"));
  EXPECT_EQ(hs.size(), 2u);
  EXPECT_EQ(hs.Get("a")->String(), "2");
  EXPECT_EQ(hs.Get("A"), nullptr) << "names compare exactly";
  Headers c = hs.Clone();
  hs.Del("a");
  EXPECT_EQ(hs.Get("a"), nullptr);
  EXPECT_EQ(c.Get("a")->String(), "2");
  EXPECT_EQ(c.Get("b"), hs.Get("b")) << "clones share their values";

  Message absent;
  EXPECT_FALSE(absent.Clone().Payload);
  Message empty{{}, std::string()};
  EXPECT_EQ(empty.Clone().Payload, std::string());
}

TEST(EncodeHeaders, RefusesWhatDoesNotFit) {
  Headers hs;
  hs.Set("v", std::make_shared<BytesValue>(std::string(32768, 'b')));
  std::string sink;
  auto err = EncodeHeaders(sink, hs);
  auto* le = kezerr::As<LengthError>(err);
  ASSERT_NE(le, nullptr);
  EXPECT_EQ(le->Part, "header value");
  EXPECT_EQ(le->Want, 32767u);
  EXPECT_EQ(le->Have, 32768u);

  Headers name;
  name.Set(std::string(256, 'n'), std::make_shared<BoolValue>(false));
  EXPECT_NE(kezerr::As<LengthError>(EncodeHeaders(sink, name)), nullptr);
}

TEST(Decoder, DumpsEachMessageToTheLogger) {
  std::vector<std::string> lines;
  auto logger = std::make_shared<LoggerFunc>([&](const std::string& l) { lines.push_back(l); });
  std::string stream = tf::Frame({tf::Str("k", "<v&>"), {"u", 9, std::string(16, '\x01')}}, "hi") +
                       tf::Frame({tf::Str("big", std::string(40000, 'q'))}, "") + tf::Frame({}, "x").substr(0, 10);
  Decoder d(std::make_shared<platform::BytesReader>(stream), {DecodeWithLogger(logger)});
  std::string buf;
  ASSERT_EQ(d.Decode(buf).second, nullptr);
  ASSERT_EQ(d.Decode(buf).second, nullptr);
  EXPECT_EQ(d.Decode(buf).second, platform::ErrUnexpectedEndOfData());
  ASSERT_EQ(lines.size(), 3u);

  std::string first = tf::Frame({tf::Str("k", "<v&>"), {"u", 9, std::string(16, '\x01')}}, "hi");
  std::string block = first.substr(12, first.size() - 12 - 2 - 4);
  EXPECT_EQ(lines[0].rfind("Raw message:\n" + kezerr::HexDump(first) + "\nDecoded message:\n", 0), 0u) << lines[0];
  std::string json = lines[0].substr(lines[0].find("Decoded message:\n") + 17);
  EXPECT_EQ(json, "{\"Length\":" + std::to_string(first.size()) + ",\"HeadersLen\":" + std::to_string(block.size()) +
                      ",\"PreludeCRC\":" + std::to_string(tf::Crc32(first.substr(0, 8))) + ",\"Headers\":\"" +
                      Base64Encode(block) + "\",\"Payload\":\"aGk=\",\"CRC\":" +
                      std::to_string(tf::Crc32(first.substr(0, first.size() - 4))) +
                      ",\"headers\":[{\"Name\":\"k\",\"Value\":\"\\u003cv\\u0026\\u003e\"},{\"Name\":\"u\",\"Value\":"
                      "[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]}]}\n");
  EXPECT_NE(lines[1].find("failed to create raw message, header value length invalid, 32767/40000"), std::string::npos);
  EXPECT_NE(lines[2].find("\nDecode error: unexpected end of data\n"), std::string::npos) << lines[2];
}

}  // namespace
}  // namespace kez::protocol::eventstream
