// Decoding JSON documents into records the way the system reads them: keys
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

#include "base/result/result.h"

namespace base::jsonio {

// The member of obj named name without regard to case, or nullptr.
const nlohmann::json* FindMember(const nlohmann::json& obj, const std::string& name);

class Reader {
 public:
  // Typed reads of obj[name]; absent or null leaves out unchanged.
  void Text(const nlohmann::json& obj, const std::string& name, std::string& out);
  void Int(const nlohmann::json& obj, const std::string& name, int64_t& out);
  void Uint(const nlohmann::json& obj, const std::string& name, uint64_t& out);
  void Double(const nlohmann::json& obj, const std::string& name, double& out);
  void Bool(const nlohmann::json& obj, const std::string& name, bool& out);

  // Calls fn with the member when it is an object.
  void Object(const nlohmann::json& obj, const std::string& name, const std::function<void(const nlohmann::json&)>& fn);
  // Calls fn for each element when the member is an array; returns whether
  // the member was present (and not null).
  bool Array(const nlohmann::json& obj, const std::string& name,
             const std::function<void(const nlohmann::json&)>& fn);
  // Reads a list of texts into out (left unchanged on an error); returns
  // whether the member was present (and not null).
  bool TextList(const nlohmann::json& obj, const std::string& name, std::vector<std::string>& out);

  bool Ok() const { return !error_; }
  const std::optional<Error>& Err() const { return error_; }
  Status Done() const;
  void Fail(const std::string& name, const nlohmann::json& value, const std::string& want);

 private:
  std::optional<Error> error_;
  std::vector<std::string> path_;
};

// The JSON type word of a value: "object", "array", "string", "number",
// "bool" or "null".
std::string TypeWord(const nlohmann::json& v);

}  // namespace base::jsonio
