// The typed values of event-stream message headers: booleans, integers of
// 8 to 64 bits, bytes, text, points in time and UUIDs, each with its wire
// encoding and text form. Values are immutable and may be shared freely.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "kez-sdk/kez/kezerr/kezerr.h"

namespace kez::protocol::eventstream {

// The type byte of a header value on the wire.
enum class ValueType : uint8_t {
  True = 0,
  False = 1,
  Int8 = 2,
  Int16 = 3,
  Int32 = 4,
  Int64 = 5,
  Bytes = 6,
  String = 7,
  Timestamp = 8,
  UUID = 9,
};

// "bool", "int8", ..., "uuid"; "unknown value type <code>" for other codes.
std::string ValueTypeString(uint8_t code);

// Byte and text values longer than this are not encoded (the decoder reads
// up to 65535).
inline constexpr size_t kMaxHeaderValueLen = 32767;

class Value {
 public:
  virtual ~Value() = default;
  // The text form ("0x%02x" for an 8-bit integer, base64 for bytes, ...).
  virtual std::string String() const = 0;
  // Appends the type byte and the value bytes.
  virtual kezerr::Err encode(std::string& sink) const = 0;
  virtual ValueType valueType() const = 0;
  // The value type's name, as "Int32Value".
  std::string TypeName() const;
};
using ValuePtr = std::shared_ptr<const Value>;

class BoolValue final : public Value {
 public:
  explicit BoolValue(bool v) : v_(v) {}
  bool Get() const { return v_; }
  std::string String() const override { return v_ ? "true" : "false"; }
  kezerr::Err encode(std::string& sink) const override;
  ValueType valueType() const override { return v_ ? ValueType::True : ValueType::False; }

 private:
  bool v_;
};

// Integers of 8, 16, 32 and 64 bits.
template <typename T, ValueType Type>
class IntValue final : public Value {
 public:
  explicit IntValue(T v) : v_(v) {}
  T Get() const { return v_; }
  std::string String() const override;
  kezerr::Err encode(std::string& sink) const override;
  ValueType valueType() const override { return Type; }

 private:
  T v_;
};
using Int8Value = IntValue<int8_t, ValueType::Int8>;
using Int16Value = IntValue<int16_t, ValueType::Int16>;
using Int32Value = IntValue<int32_t, ValueType::Int32>;
using Int64Value = IntValue<int64_t, ValueType::Int64>;

// A run of bytes: BytesValue (text form base64) and StringValue (UTF-8
// text, its own text form).
template <ValueType Type>
class ByteRunValue final : public Value {
 public:
  explicit ByteRunValue(std::string v) : v_(std::move(v)) {}
  const std::string& Get() const { return v_; }
  std::string String() const override;
  kezerr::Err encode(std::string& sink) const override;
  ValueType valueType() const override { return Type; }

 private:
  std::string v_;
};
using BytesValue = ByteRunValue<ValueType::Bytes>;
using StringValue = ByteRunValue<ValueType::String>;

// A point in time, carried as milliseconds since 1970-01-01T00:00:00Z.
class TimestampValue final : public Value {
 public:
  explicit TimestampValue(std::chrono::system_clock::time_point t);
  std::chrono::system_clock::time_point Get() const;
  int64_t Millis() const { return ms_; }
  std::string String() const override { return std::to_string(ms_); }
  kezerr::Err encode(std::string& sink) const override;
  ValueType valueType() const override { return ValueType::Timestamp; }

 private:
  int64_t ms_;
};

class UUIDValue final : public Value {
 public:
  explicit UUIDValue(std::array<uint8_t, 16> v) : v_(v) {}
  const std::array<uint8_t, 16>& Get() const { return v_; }
  // Upper-case 8-4-4-4-12 hexadecimal.
  std::string String() const override;
  kezerr::Err encode(std::string& sink) const override;
  ValueType valueType() const override { return ValueType::UUID; }

 private:
  std::array<uint8_t, 16> v_;
};

}  // namespace kez::protocol::eventstream
