// Reads the members of one JSON object into a record's fields the way the
// callback API decodes requests, through the record codec of base/jsonio:
// keys match exactly, unknown keys are ignored, a missing key or null leaves
// the field as it is, a value of the wrong kind (or an integer with a
// fraction) is an error worded for the API ("cannot read \"port\": want a
// whole number, got string"). The first error is kept and later reads do
// nothing. Not thread-safe; one reader per decode.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/jsonio/record.h"
#include "base/result/result.h"

namespace vytrig::common::httprest {

class FieldReader {
 public:
  // `object` must outlive the reader; a null document reads as no keys.
  explicit FieldReader(const nlohmann::json& object);

  void String(const char* key, std::string& out);
  void Int64(const char* key, std::int64_t& out);
  void Bool(const char* key, bool& out);
  // Bytes written as standard base64 text.
  void Bytes(const char* key, std::string& out);
  void StringList(const char* key, std::vector<std::string>& out);
  void StringMap(const char* key, std::map<std::string, std::string>& out);
  // Any JSON value; an explicit null is kept as null.
  void Value(const char* key, std::optional<nlohmann::json>& out);
  // A nested record: `read` is called with a reader over the member object;
  // `present` (when given) is set when the member is an object.
  void Object(const char* key, const std::function<void(FieldReader&)>& read, bool* present = nullptr);
  void IntOrAbsent(const char* key, std::optional<std::int64_t>& out);
  // A record with its own key list (a Fields function, base/jsonio/record.h).
  template <class R>
  void Record(const char* key, R& out) {
    decoder_->Field(object_, key, out);
  }

  base::Status Result() const;

 private:
  FieldReader(base::jsonio::Decoder& decoder, const nlohmann::json& object) : decoder_(&decoder), object_(object) {}

  std::unique_ptr<base::jsonio::Decoder> own_;  // the outermost reader's
  base::jsonio::Decoder* decoder_;               // shared with nested readers
  const nlohmann::json& object_;
};

// Parses a request body for decoding into a record: empty text reads as
// "{}"; anything but an object or null is an error.
base::Result<nlohmann::json> ParseObject(const std::string& body);

}  // namespace vytrig::common::httprest
