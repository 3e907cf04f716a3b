#include "kez-sdk/private/protocol/eventstream/header_value.h"

#include <fmt/format.h>

#include "kez-sdk/private/protocol/base64.h"
#include "kez-sdk/private/protocol/eventstream/eventstream.h"

namespace kez::protocol::eventstream {

namespace {

template <typename U>
void PutBE(std::string& sink, U v) {
  for (int shift = static_cast<int>(sizeof(U) * 8) - 8; shift >= 0; shift -= 8) {
    sink.push_back(static_cast<char>((v >> shift) & 0xff));
  }
}

}  // namespace

std::string ValueTypeString(uint8_t code) {
  static const char* kNames[] = {"bool", "bool", "int8", "int16", "int32", "int64", "byte_array", "string",
                                 "timestamp", "uuid"};
  if (code < std::size(kNames)) return kNames[code];
  return fmt::format("unknown value type {}", code);
}

std::string Value::TypeName() const {
  switch (valueType()) {
    case ValueType::True:
    case ValueType::False: return "BoolValue";
    case ValueType::Int8: return "Int8Value";
    case ValueType::Int16: return "Int16Value";
    case ValueType::Int32: return "Int32Value";
    case ValueType::Int64: return "Int64Value";
    case ValueType::Bytes: return "BytesValue";
    case ValueType::String: return "StringValue";
    case ValueType::Timestamp: return "TimestampValue";
    case ValueType::UUID: return "UUIDValue";
  }
  return "Value";
}

kezerr::Err BoolValue::encode(std::string& sink) const {
  sink.push_back(static_cast<char>(valueType()));
  return nullptr;
}

template <typename T, ValueType Type>
std::string IntValue<T, Type>::String() const {
  // Hexadecimal zero-padded to the value's width; a negative value keeps its
  // sign in front of its magnitude and the sign counts toward the width.
  constexpr size_t width = sizeof(T) * 2;
  using U = std::make_unsigned_t<T>;
  U magnitude = v_ < 0 ? static_cast<U>(U(0) - static_cast<U>(v_)) : static_cast<U>(v_);
  std::string digits = fmt::format("{:x}", static_cast<uint64_t>(magnitude));
  std::string sign = v_ < 0 ? "-" : "";
  size_t used = sign.size() + digits.size();
  return "0x" + sign + std::string(used < width ? width - used : 0, '0') + digits;
}

template <typename T, ValueType Type>
kezerr::Err IntValue<T, Type>::encode(std::string& sink) const {
  sink.push_back(static_cast<char>(Type));
  PutBE(sink, static_cast<std::make_unsigned_t<T>>(v_));
  return nullptr;
}

template class IntValue<int8_t, ValueType::Int8>;
template class IntValue<int16_t, ValueType::Int16>;
template class IntValue<int32_t, ValueType::Int32>;
template class IntValue<int64_t, ValueType::Int64>;

template <ValueType Type>
std::string ByteRunValue<Type>::String() const {
  if constexpr (Type == ValueType::Bytes) {
    return Base64Encode(v_);
  } else {
    return v_;
  }
}

template <ValueType Type>
kezerr::Err ByteRunValue<Type>::encode(std::string& sink) const {
  if (v_.size() > kMaxHeaderValueLen) {
    return std::make_shared<LengthError>("header value", kMaxHeaderValueLen, v_.size(), v_);
  }
  sink.push_back(static_cast<char>(Type));
  PutBE(sink, static_cast<uint16_t>(v_.size()));
  sink += v_;
  return nullptr;
}

template class ByteRunValue<ValueType::Bytes>;
template class ByteRunValue<ValueType::String>;

TimestampValue::TimestampValue(std::chrono::system_clock::time_point t)
    : ms_(std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count()) {}

std::chrono::system_clock::time_point TimestampValue::Get() const {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms_));
}

kezerr::Err TimestampValue::encode(std::string& sink) const {
  sink.push_back(static_cast<char>(ValueType::Timestamp));
  PutBE(sink, static_cast<uint64_t>(ms_));
  return nullptr;
}

std::string UUIDValue::String() const {
  const auto& b = v_;
  return fmt::format("{:02X}{:02X}{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}",
                     b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                     b[15]);
}

kezerr::Err UUIDValue::encode(std::string& sink) const {
  sink.push_back(static_cast<char>(ValueType::UUID));
  sink.append(reinterpret_cast<const char*>(v_.data()), v_.size());
  return nullptr;
}

}  // namespace kez::protocol::eventstream
