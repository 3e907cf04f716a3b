// Event-stream messages: self-delimiting frames of a length prelude guarded
// by a CRC-32, typed headers, a payload and a CRC-32 over the whole frame.
// Decode reads one message from a stream, checking lengths before trusting
// them and both checksums. A Decoder is used by one thread at a time;
// messages and headers are plain values.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kez-sdk/kez/kezerr/kezerr.h"
#include "kez-sdk/kez/logger.h"
#include "kez-sdk/kez/platform/io.h"
#include "kez-sdk/private/protocol/eventstream/header_value.h"

namespace kez::protocol::eventstream {

inline constexpr uint32_t kPreludeLen = 8;
inline constexpr uint32_t kPreludeCRCLen = 4;
inline constexpr uint32_t kMsgCRCLen = 4;
inline constexpr uint32_t kMinMsgLen = kPreludeLen + kPreludeCRCLen + kMsgCRCLen;
inline constexpr uint32_t kMaxHeadersLen = 128 * 1024;
inline constexpr uint32_t kMaxPayloadLen = 16 * 1024 * 1024;
inline constexpr uint32_t kMaxMsgLen = kMinMsgLen + kMaxHeadersLen + kMaxPayloadLen;
inline constexpr size_t kMaxHeaderNameLen = 255;

struct Header {
  std::string Name;
  ValuePtr Value;
};

// Headers in order; lists built by Set, Clone and decoding hold each name once.
class Headers {
 public:
  // Replaces the value of the header with that name, else appends one.
  void Set(const std::string& name, ValuePtr value);
  // The value of the first header with exactly that name, or nullptr.
  ValuePtr Get(const std::string& name) const;
  void Del(const std::string& name);
  // A new list by Set of each header in order; the values are shared.
  Headers Clone() const;

  size_t size() const { return list_.size(); }
  bool empty() const { return list_.empty(); }
  auto begin() const { return list_.begin(); }
  auto end() const { return list_.end(); }

 private:
  std::vector<Header> list_;
};

struct Message {
  eventstream::Headers Headers;
  std::optional<std::string> Payload;  // absent when the payload length is 0

  // The headers cloned and the payload copied (absent stays absent).
  Message Clone() const;
};

// "<part> length invalid, <want>/<have>, <value>" ("<nil>" without a value).
class LengthError final : public kezerr::ErrorValue {
 public:
  LengthError(std::string part, uint64_t want, uint64_t have, std::optional<std::string> value = std::nullopt)
      : Part(std::move(part)), Want(want), Have(have), Value(std::move(value)) {}
  std::string What() const override;

  std::string Part;
  uint64_t Want;
  uint64_t Have;
  std::optional<std::string> Value;
};

// "message checksum mismatch".
class ChecksumError final : public kezerr::ErrorValue {
 public:
  std::string What() const override { return "message checksum mismatch"; }
};

// Appends each header: name length, name, type byte and value bytes.
kezerr::Err EncodeHeaders(std::string& sink, const Headers& headers);

// Reads one message. The payload is read into payload_buf, whose storage the
// message then owns (a caller that hands the storage back in, after taking
// what it keeps, decodes every message into one growing buffer). A stream
// with no bytes left answers platform::ErrEndOfData(); one that ends inside
// a message answers platform::ErrUnexpectedEndOfData().
std::pair<Message, kezerr::Err> Decode(platform::Reader& r, std::string& payload_buf);

class Decoder;
using DecoderOption = std::function<void(Decoder&)>;
// Every decoded message, or failure, is dumped to the logger.
DecoderOption DecodeWithLogger(LoggerPtr logger);

class Decoder {
 public:
  explicit Decoder(platform::ReaderPtr r, const std::vector<DecoderOption>& opts = {});
  std::pair<Message, kezerr::Err> Decode(std::string& payload_buf);

 private:
  friend DecoderOption DecodeWithLogger(LoggerPtr logger);
  platform::ReaderPtr r_;
  LoggerPtr logger_;
};

}  // namespace kez::protocol::eventstream
