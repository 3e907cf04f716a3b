#include <fmt/format.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include "base/jsonio/json_writer.h"
#include "kez-sdk/private/protocol/base64.h"
#include "kez-sdk/private/protocol/eventstream/eventstream.h"

namespace kez::protocol::eventstream {

namespace {

uint32_t BE32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// CRC-32 (IEEE) continued over the bytes.
uint32_t CRC(uint32_t crc, std::string_view bytes) {
  if (bytes.empty()) return crc;
  return static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Past the first byte of a message, a stream that ends is a message cut
// short, never the normal end of the stream.
kezerr::Err Inside(kezerr::Err err) {
  return err == platform::ErrEndOfData() ? platform::ErrUnexpectedEndOfData() : err;
}

// Reads from the header block, one field at a time.
class Block {
 public:
  explicit Block(std::string_view b) : b_(b) {}
  bool Done() const { return pos_ >= b_.size(); }
  size_t Left() const { return b_.size() - pos_; }
  kezerr::Err Take(size_t n, std::string_view& out) {
    if (Left() < n) return platform::ErrUnexpectedEndOfData();
    out = b_.substr(pos_, n);
    pos_ += n;
    return nullptr;
  }
  template <typename U>
  kezerr::Err Uint(U& v) {
    std::string_view s;
    if (auto err = Take(sizeof(U), s)) return err;
    v = 0;
    for (unsigned char c : s) v = static_cast<U>((v << 8) | c);
    return nullptr;
  }

 private:
  std::string_view b_;
  size_t pos_ = 0;
};

// An integer value of V read as its unsigned big-endian bytes U.
template <typename V, typename U>
std::pair<ValuePtr, kezerr::Err> Int(Block& b) {
  U v;
  if (auto err = b.Uint(v)) return {nullptr, err};
  return {std::make_shared<V>(static_cast<decltype(std::declval<V>().Get())>(v)), nullptr};
}

std::pair<ValuePtr, kezerr::Err> DecodeValue(Block& b) {
  uint8_t type = 0;
  if (auto err = b.Uint(type)) return {nullptr, err};
  switch (static_cast<ValueType>(type)) {
    case ValueType::True: return {std::make_shared<BoolValue>(true), nullptr};
    case ValueType::False: return {std::make_shared<BoolValue>(false), nullptr};
    case ValueType::Int8: return Int<Int8Value, uint8_t>(b);
    case ValueType::Int16: return Int<Int16Value, uint16_t>(b);
    case ValueType::Int32: return Int<Int32Value, uint32_t>(b);
    case ValueType::Int64: return Int<Int64Value, uint64_t>(b);
    case ValueType::Bytes:
    case ValueType::String: {
      uint16_t n;
      std::string_view s;
      if (auto err = b.Uint(n)) return {nullptr, err};
      if (auto err = b.Take(n, s)) return {nullptr, err};
      if (type == static_cast<uint8_t>(ValueType::Bytes)) return {std::make_shared<BytesValue>(std::string(s)), nullptr};
      return {std::make_shared<StringValue>(std::string(s)), nullptr};
    }
    case ValueType::Timestamp: {
      uint64_t ms;
      if (auto err = b.Uint(ms)) return {nullptr, err};
      return {std::make_shared<TimestampValue>(
                  std::chrono::system_clock::time_point(std::chrono::milliseconds(static_cast<int64_t>(ms)))),
              nullptr};
    }
    case ValueType::UUID: {
      std::string_view s;
      if (auto err = b.Take(16, s)) return {nullptr, err};
      std::array<uint8_t, 16> u;
      std::copy(s.begin(), s.end(), u.begin());
      return {std::make_shared<UUIDValue>(u), nullptr};
    }
  }
  return {nullptr, kezerr::Plain(fmt::format("unknown value type {}", type))};
}

std::pair<Headers, kezerr::Err> DecodeHeaders(std::string_view block) {
  Headers hs;
  Block b(block);
  while (true) {
    uint8_t len = 0;
    // A block that ends where a name would start (or with a name length
    // and no name byte after it) is complete.
    if (b.Done()) break;
    (void)b.Uint(len);
    if (len > 0 && b.Done()) break;
    std::string_view name;
    if (auto err = b.Take(len, name)) return {{}, err};
    auto [value, err] = DecodeValue(b);
    if (err) return {{}, err};
    hs.Set(std::string(name), std::move(value));
  }
  return {std::move(hs), nullptr};
}

// Copies every byte read into the dump.
class Tee final : public platform::Reader {
 public:
  Tee(platform::Reader& r, std::string& copy) : r_(r), copy_(copy) {}
  platform::ReadResult Read(char* buf, size_t len) override {
    auto res = r_.Read(buf, len);
    copy_.append(buf, res.n);
    return res;
  }

 private:
  platform::Reader& r_;
  std::string& copy_;
};

nlohmann::ordered_json HeaderValueJSON(const Value& v) {
  switch (v.valueType()) {
    case ValueType::True:
    case ValueType::False: return static_cast<const BoolValue&>(v).Get();
    case ValueType::Int8: return static_cast<const Int8Value&>(v).Get();
    case ValueType::Int16: return static_cast<const Int16Value&>(v).Get();
    case ValueType::Int32: return static_cast<const Int32Value&>(v).Get();
    case ValueType::Int64: return static_cast<const Int64Value&>(v).Get();
    case ValueType::Bytes: return Base64Encode(static_cast<const BytesValue&>(v).Get());
    case ValueType::String: return static_cast<const StringValue&>(v).Get();
    case ValueType::Timestamp: return static_cast<const TimestampValue&>(v).Millis();
    case ValueType::UUID: {
      auto arr = nlohmann::ordered_json::array();
      for (uint8_t b : static_cast<const UUIDValue&>(v).Get()) arr.push_back(b);
      return arr;
    }
  }
  return nullptr;
}

// The dump of one decoding: the raw bytes, then the error or the message as
// re-created from its headers and payload.
std::string Dump(const std::string& raw, const Message& msg, const kezerr::Err& err) {
  std::string out = "Raw message:\n" + kezerr::HexDump(raw) + "\n";
  if (err) return out + fmt::format("Decode error: {}\n", err->What());
  std::string block;
  if (auto e = EncodeHeaders(block, msg.Headers)) return out + fmt::format("failed to create raw message, {}\n", e->What());
  uint32_t headersLen = static_cast<uint32_t>(block.size());
  uint32_t length = headersLen + static_cast<uint32_t>(msg.Payload ? msg.Payload->size() : 0) + kMinMsgLen;
  std::string prelude;
  for (uint32_t v : {length, headersLen}) {
    for (int s = 24; s >= 0; s -= 8) prelude.push_back(static_cast<char>((v >> s) & 0xff));
  }
  uint32_t preludeCRC = CRC(0, prelude);
  std::string crcBytes;
  for (int s = 24; s >= 0; s -= 8) crcBytes.push_back(static_cast<char>((preludeCRC >> s) & 0xff));
  uint32_t crc = CRC(CRC(CRC(preludeCRC, crcBytes), block), msg.Payload.value_or(""));
  nlohmann::ordered_json j;
  j["Length"] = length;
  j["HeadersLen"] = headersLen;
  j["PreludeCRC"] = preludeCRC;
  j["Headers"] = block.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(Base64Encode(block));
  j["Payload"] = msg.Payload ? nlohmann::ordered_json(Base64Encode(*msg.Payload)) : nlohmann::ordered_json(nullptr);
  j["CRC"] = crc;
  if (msg.Headers.empty()) {
    j["headers"] = nullptr;
  } else {
    auto hs = nlohmann::ordered_json::array();
    for (auto& h : msg.Headers) hs.push_back({{"Name", h.Name}, {"Value", HeaderValueJSON(*h.Value)}});
    j["headers"] = std::move(hs);
  }
  return out + "Decoded message:\n" + base::jsonio::Compact(j) + "\n";
}

}  // namespace

std::pair<Message, kezerr::Err> Decode(platform::Reader& r, std::string& payload_buf) {
  unsigned char prelude[kPreludeLen + kPreludeCRCLen];
  if (auto err = platform::ReadFull(r, reinterpret_cast<char*>(prelude), kPreludeLen)) return {{}, err};
  uint32_t length = BE32(prelude), headersLen = BE32(prelude + 4);
  if (length == 0 || length > kMaxMsgLen) {
    return {{}, std::make_shared<LengthError>("message prelude", kMaxMsgLen, length)};
  }
  if (headersLen > kMaxHeadersLen) {
    return {{}, std::make_shared<LengthError>("message headers", kMaxHeadersLen, headersLen)};
  }
  // Unsigned arithmetic: a length shorter than its parts wraps past the limit.
  uint32_t payloadLen = length - headersLen - kMinMsgLen;
  if (payloadLen > kMaxPayloadLen) {
    return {{}, std::make_shared<LengthError>("message payload", kMaxPayloadLen, payloadLen)};
  }
  if (auto err = platform::ReadFull(r, reinterpret_cast<char*>(prelude + kPreludeLen), kPreludeCRCLen)) {
    return {{}, Inside(err)};
  }
  std::string_view preludeBytes(reinterpret_cast<const char*>(prelude), kPreludeLen);
  uint32_t crc = CRC(0, preludeBytes);
  if (crc != BE32(prelude + kPreludeLen)) return {{}, std::make_shared<ChecksumError>()};
  crc = CRC(crc, std::string_view(reinterpret_cast<const char*>(prelude + kPreludeLen), kPreludeCRCLen));

  Message msg;
  if (headersLen > 0) {
    std::string block(headersLen, '\0');
    if (auto err = platform::ReadFull(r, block.data(), headersLen)) return {{}, Inside(err)};
    crc = CRC(crc, block);
    auto [hs, err] = DecodeHeaders(block);
    if (err) return {{}, err};
    msg.Headers = std::move(hs);
  }
  if (payloadLen > 0) {
    payload_buf.resize(payloadLen);
    if (auto err = platform::ReadFull(r, payload_buf.data(), payloadLen)) return {{}, Inside(err)};
    crc = CRC(crc, payload_buf);
  }
  unsigned char msgCRC[kMsgCRCLen];
  if (auto err = platform::ReadFull(r, reinterpret_cast<char*>(msgCRC), kMsgCRCLen)) return {{}, Inside(err)};
  if (crc != BE32(msgCRC)) return {{}, std::make_shared<ChecksumError>()};
  if (payloadLen > 0) msg.Payload = std::move(payload_buf);
  return {std::move(msg), nullptr};
}

DecoderOption DecodeWithLogger(LoggerPtr logger) {
  return [logger = std::move(logger)](Decoder& d) { d.logger_ = logger; };
}

Decoder::Decoder(platform::ReaderPtr r, const std::vector<DecoderOption>& opts) : r_(std::move(r)) {
  for (auto& o : opts) o(*this);
}

std::pair<Message, kezerr::Err> Decoder::Decode(std::string& payload_buf) {
  if (!logger_) return eventstream::Decode(*r_, payload_buf);
  std::string raw;
  Tee tee(*r_, raw);
  auto res = eventstream::Decode(tee, payload_buf);
  logger_->Log(Dump(raw, res.first, res.second));
  return res;
}

}  // namespace kez::protocol::eventstream
