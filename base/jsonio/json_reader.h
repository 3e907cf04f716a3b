// Decoding JSON documents field by field, for code that reads a document
// step by step rather than through a record's Fields list (record.h): keys
// match without regard to case (an exact match wins), unknown keys are
// ignored, null leaves a member unchanged, and integers refuse fractions.
// A Reader collects the first error with the path of the offending value.
// Not thread-safe; one Reader per decode.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/jsonio/record.h"
#include "base/result/result.h"

namespace base::jsonio {

class Reader : public Decoder {
 public:
  Reader() = default;

  // Typed reads of obj[name]; absent or null leaves out unchanged.
  void Text(const nlohmann::json& obj, const std::string& name, std::string& out) { Field(obj, name, out); }
  void Int(const nlohmann::json& obj, const std::string& name, int64_t& out) { Field(obj, name, out); }
  void Uint(const nlohmann::json& obj, const std::string& name, uint64_t& out) { Field(obj, name, out); }
  void Double(const nlohmann::json& obj, const std::string& name, double& out) { Field(obj, name, out); }
  void Bool(const nlohmann::json& obj, const std::string& name, bool& out) { Field(obj, name, out); }

  // Calls fn with the member when it is an object.
  void Object(const nlohmann::json& obj, const std::string& name, const std::function<void(const nlohmann::json&)>& fn);
  // Calls fn for each element when the member is an array; returns whether
  // the member was present (and not null).
  bool Array(const nlohmann::json& obj, const std::string& name,
             const std::function<void(const nlohmann::json&)>& fn);
  // Reads a list of texts into out (left unchanged on an error; a null
  // element reads as an empty text); returns whether the member was present
  // (and not null).
  bool TextList(const nlohmann::json& obj, const std::string& name, std::vector<std::string>& out);

  using Decoder::Fail;
  // Records that the member name of the current object holds value where
  // a value of the type named want belongs.
  void Fail(const std::string& name, const nlohmann::json& value, const std::string& want);
};

}  // namespace base::jsonio
