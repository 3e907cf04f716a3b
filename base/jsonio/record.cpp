#include "base/jsonio/record.h"

#include "base/base64/base64.h"
#include "base/strings/strings.h"

namespace base::jsonio {

const nlohmann::json* FindMember(const nlohmann::json& obj, std::string_view key, KeyMatch match) {
  if (!obj.is_object()) return nullptr;
  if (auto it = obj.find(key); it != obj.end()) return &*it;
  if (match == KeyMatch::Exact) return nullptr;
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (strings::EqualFold(it.key(), key)) return &it.value();
  }
  return nullptr;
}

std::string TypeWord(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::object: return "object";
    case nlohmann::json::value_t::array: return "array";
    case nlohmann::json::value_t::string: return "string";
    case nlohmann::json::value_t::boolean: return "bool";
    case nlohmann::json::value_t::null: return "null";
    default: return "number";
  }
}

Result<std::string> DecodeBase64(std::string_view text) { return base64::Decode(text); }
std::string EncodeBase64(std::string_view bytes) { return base64::Encode(bytes); }

namespace {

const char* ExpectedWord(Kind k) {
  switch (k) {
    case Kind::Text:
    case Kind::Bytes: return "a text";
    case Kind::Bool: return "a boolean";
    case Kind::Integer: return "an integer";
    case Kind::Number: return "a number";
    case Kind::List: return "a list";
    case Kind::Record:
    case Kind::Map: return "an object";
  }
  return "a value";
}

const char* QuotedWord(Kind k, bool plural) {
  switch (k) {
    case Kind::Text: return plural ? "strings" : "string";
    case Kind::Bytes: return plural ? "base64 strings" : "base64 string";
    case Kind::Bool: return plural ? "bools" : "bool";
    case Kind::Integer: return plural ? "whole numbers" : "a whole number";
    case Kind::Number: return plural ? "numbers" : "number";
    case Kind::List: return plural ? "arrays" : "array";
    case Kind::Record:
    case Kind::Map: return plural ? "objects" : "object";
  }
  return "value";
}

// A short form of a value for a message: its type and its text, cut long.
std::string Shown(const nlohmann::json& v) {
  std::string text = v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return std::string(v.type_name()) + " " + text;
}

}  // namespace

// Each style words the path its own way; Describe and Wrapped share that.
struct PathWords {
  // Unmarshal: "Root.a.0.b".
  static std::string Dotted(const std::string& root, const auto& path) {
    std::string out = root;
    for (const auto& s : path) {
      if (!out.empty()) out += '.';
      out += s.name;
    }
    return out;
  }
  // Expected: "a: [0]: b: ".
  static std::string Prefix(const auto& path) {
    std::string out;
    for (const auto& s : path) out += (s.step == Decoder::Step::Index ? "[" + s.name + "]" : s.name) + ": ";
    return out;
  }
};

std::string Decoder::Describe(const nlohmann::json& v, Kind want, std::string_view type) const {
  switch (opt_.Style) {
    case MessageStyle::Unmarshal: {
      std::string what = TypeWord(v);
      if (v.is_number() && opt_.NumberText) what += " " + v.dump();
      std::string path = PathWords::Dotted(opt_.Root, path_);
      if (path.empty()) return "json: cannot read " + what + " into a value of type " + std::string(type);
      return "json: cannot read " + what + " into field " + path + " of type " + std::string(type);
    }
    case MessageStyle::Expected:
      return PathWords::Prefix(path_) + "expected " + ExpectedWord(want) + ", got " + Shown(v);
    case MessageStyle::Quoted: {
      // The innermost key names the field; list indexes and map keys below
      // it make the wanted value a list or map of that kind.
      size_t k = path_.size();
      while (k > 0 && path_[k - 1].step != Step::Key) --k;
      if (k == 0) {
        return "cannot read a JSON " + TypeWord(v) + " into " + (opt_.Root.empty() ? "the record" : opt_.Root);
      }
      std::string wanted = QuotedWord(want, false);
      if (k < path_.size()) {
        wanted = std::string(path_.back().step == Step::Index ? "array of " : "object of ") + QuotedWord(want, true);
      }
      std::string out = "cannot read \"" + path_[k - 1].name + "\": want " + wanted + ", got " + TypeWord(v);
      for (size_t i = k - 1; i-- > 0;) {
        if (path_[i].step == Step::Key) out = "\"" + path_[i].name + "\": " + out;
      }
      return out;
    }
  }
  return "cannot read a value";
}

void Decoder::Mismatch(const nlohmann::json& v, Kind want, std::string_view type) {
  if (!error_) error_ = Error(Describe(v, want, type));
}

void Decoder::FailValue(const Error& cause) {
  if (error_) return;
  std::string context;
  switch (opt_.Style) {
    case MessageStyle::Unmarshal: context = "json: field " + PathWords::Dotted(opt_.Root, path_); break;
    case MessageStyle::Expected: {
      context = PathWords::Prefix(path_);
      if (context.size() >= 2) context.resize(context.size() - 2);
      break;
    }
    case MessageStyle::Quoted: {
      size_t k = path_.size();
      while (k > 0 && path_[k - 1].step != Step::Key) --k;
      context = k == 0 ? "cannot read the value" : "cannot read \"" + path_[k - 1].name + "\"";
      for (size_t i = k == 0 ? 0 : k - 1; i-- > 0;) {
        if (path_[i].step == Step::Key) context = "\"" + path_[i].name + "\": " + context;
      }
      break;
    }
  }
  error_ = context.empty() ? cause : Error::Wrap(context, cause);
}

}  // namespace base::jsonio
