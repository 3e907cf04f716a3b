// The record codec: a record type names each of its fields once, with its
// JSON key, in a free function found by argument-dependent lookup,
//   template <class C> void Fields(C& c, Record& r) { c("name", r.Name); c("slots", r.Slots, OmitEmpty); }
// and both Decode and Encode walk that list. Decoding options choose how
// keys match, what null does to optional members, and the wording of errors.
// Stateless apart from a Decoder, which is one per decode and not shared.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result/result.h"

namespace base::jsonio {

// Field flags, or-ed as the third argument of a field.
enum FieldFlags : unsigned {
  OmitEmpty = 1u << 0,      // written only when not empty, zero, false or absent
  NullWhenEmpty = 1u << 1,  // an empty list or text is written as null
  Base64 = 1u << 2,         // a text of bytes, written as standard base64
  ReadOnly = 1u << 3,       // another key read into the same field; never written
};

enum class KeyMatch {
  Exact,
  // An exact key wins; else the first key, in the object's key order (byte
  // order for nlohmann::json), that equals the field's key without regard
  // to case. One rule for every reader, so a file reads the same everywhere.
  AnyCase,
};

enum class NullMembers {
  Keep,   // null leaves every field as it was
  Clear,  // null empties optional, reference, list and map fields; others keep
};

enum class MessageStyle {
  // json: cannot read number 2.5 into field conn.port of type int64
  Unmarshal,
  // execution: timeout: expected an integer, got number 2.5
  Expected,
  // "command": cannot read "args": want array of strings, got number
  Quoted,
};

struct DecodeOptions {
  KeyMatch Keys = KeyMatch::AnyCase;
  NullMembers Nulls = NullMembers::Keep;
  MessageStyle Style = MessageStyle::Unmarshal;
  // Unmarshal: the number itself follows the word "number".
  bool NumberText = true;
  // The whole document's name: Unmarshal puts it before the path
  // ("Config.testPath"); Quoted names it when the document is no object.
  std::string Root;
};

// What a field wanted, for the error's wording.
enum class Kind { Text, Bytes, Bool, Integer, Number, Record, List, Map };

// The member of obj named key under the rule of match, or nullptr.
const nlohmann::json* FindMember(const nlohmann::json& obj, std::string_view key,
                                 KeyMatch match = KeyMatch::AnyCase);

// The JSON type word of a value: "object", "array", "string", "number",
// "bool" or "null".
std::string TypeWord(const nlohmann::json& v);

// Standard base64 with padding, the form of byte fields.
Result<std::string> DecodeBase64(std::string_view text);
std::string EncodeBase64(std::string_view bytes);

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class T>
struct IsMap<std::map<std::string, T>> : std::true_type {};
template <class T>
struct IsAtomic : std::false_type {};
template <class T>
struct IsAtomic<std::atomic<T>> : std::true_type {};

template <class T>
constexpr bool kClearable = IsOptional<T>::value || IsShared<T>::value || IsVector<T>::value || IsMap<T>::value;

template <class T>
constexpr const char* IntegerName() {
  constexpr int bits = static_cast<int>(sizeof(T) * 8);
  if constexpr (std::is_signed_v<T>) {
    return bits == 8 ? "int8" : bits == 16 ? "int16" : bits == 32 ? "int32" : "int64";
  } else {
    return bits == 8 ? "uint8" : bits == 16 ? "uint16" : bits == 32 ? "uint32" : "uint64";
  }
}

// Reads a whole number that fits T; false for fractions and numbers out of range.
template <class T>
bool FitInteger(const nlohmann::json& v, T& out) {
  if (v.is_number_unsigned()) {
    uint64_t n = v.get<uint64_t>();
    if (n > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
    out = static_cast<T>(n);
    return true;
  }
  if (v.is_number_integer()) {
    int64_t n = v.get<int64_t>();
    if constexpr (std::is_signed_v<T>) {
      if (n < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
          n > static_cast<int64_t>(std::numeric_limits<T>::max()))
        return false;
    } else {
      if (n < 0 || static_cast<uint64_t>(n) > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
    }
    out = static_cast<T>(n);
    return true;
  }
  return false;
}

}  // namespace detail

class Decoder;

// What a record's Fields function is handed while decoding.
class FieldDecoder {
 public:
  FieldDecoder(Decoder& d, const nlohmann::json& obj) : d_(d), obj_(obj) {}
  template <class T>
  void operator()(std::string_view key, T& field, unsigned flags = 0);

 private:
  Decoder& d_;
  const nlohmann::json& obj_;
};

// What a record's Fields function is handed while encoding.
class FieldEncoder {
 public:
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  template <class T>
  void operator()(std::string_view key, const T& field, unsigned flags = 0);
};

template <class R>
concept Record = requires(FieldDecoder& c, R& r) { Fields(c, r); };

// Decodes values into fields and keeps the first error, with the path of the
// value that caused it; later reads do nothing.
class Decoder {
 public:
  explicit Decoder(DecodeOptions options = {}) : opt_(std::move(options)) {}

  const DecodeOptions& Options() const { return opt_; }
  const nlohmann::json* Find(const nlohmann::json& obj, std::string_view key) const {
    return FindMember(obj, key, opt_.Keys);
  }

  // obj[key] into out; an absent key leaves out as it was, null as the
  // options say.
  template <class T>
  void Field(const nlohmann::json& obj, std::string_view key, T& out, unsigned flags = 0) {
    if (error_) return;
    const nlohmann::json* v = Find(obj, key);
    if (!v) return;
    if (v->is_null()) return Null(out);
    Push(std::string(key), Step::Key);
    Value(*v, out, flags);
    Pop();
  }

  // A value that is not null into out.
  template <class T>
  void Value(const nlohmann::json& v, T& out, unsigned flags = 0);

  // The whole document into out; null leaves out as it was.
  template <class T>
  void Document(const nlohmann::json& doc, T& out) {
    if (!doc.is_null()) Value(doc, out);
  }

  bool Ok() const { return !error_; }
  const std::optional<Error>& Err() const { return error_; }
  Status Done() const {
    if (error_) return base::Fail(*error_);
    return {};
  }

  // Records that v at the current path is not what `want` asked for;
  // `type` is the Unmarshal style's name of the wanted type.
  void Mismatch(const nlohmann::json& v, Kind want, std::string_view type);
  // Records a failure of the value at the current path with its own words.
  void FailValue(const Error& cause);
  // Records an error worded by the caller.
  void Fail(Error e) {
    if (!error_) error_ = std::move(e);
  }

  // The path steps below the document; a step is an object key, a list
  // index or a key of a map.
  enum class Step { Key, Index, MapKey };
  void Push(std::string name, Step step) { path_.push_back({std::move(name), step}); }
  void Pop() { path_.pop_back(); }

 private:
  struct PathStep {
    std::string name;
    Step step;
  };

  template <class T>
  void Null(T& out) {
    if constexpr (std::is_same_v<T, nlohmann::json>) {
      out = nullptr;
    } else if constexpr (std::is_same_v<T, std::optional<nlohmann::json>>) {
      out = nlohmann::json(nullptr);
    } else if constexpr (detail::kClearable<T>) {
      if (opt_.Nulls == NullMembers::Clear) out = T{};
    }
  }

  std::string Describe(const nlohmann::json& v, Kind want, std::string_view type) const;

  DecodeOptions opt_;
  std::vector<PathStep> path_;
  std::optional<Error> error_;
};

template <class T>
void FieldDecoder::operator()(std::string_view key, T& field, unsigned flags) {
  d_.Field(obj_, key, field, flags);
}

template <class T>
void Decoder::Value(const nlohmann::json& v, T& out, unsigned flags) {
  if (error_) return;
  using nlohmann::json;
  if constexpr (std::is_same_v<T, json>) {
    out = v;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!v.is_string()) return Mismatch(v, (flags & Base64) ? Kind::Bytes : Kind::Text, "string");
    if (flags & Base64) {
      auto bytes = DecodeBase64(v.get_ref<const std::string&>());
      if (!bytes) return FailValue(bytes.error());
      out = std::move(*bytes);
    } else {
      out = v.get<std::string>();
    }
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) return Mismatch(v, Kind::Bool, "bool");
    out = v.get<bool>();
  } else if constexpr (detail::IsAtomic<T>::value) {
    typename T::value_type n = out.load();
    Value(v, n, flags);
    if (!error_) out = n;
  } else if constexpr (std::is_integral_v<T>) {
    T n{};
    if (!detail::FitInteger(v, n)) return Mismatch(v, Kind::Integer, detail::IntegerName<T>());
    out = n;
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!v.is_number()) return Mismatch(v, Kind::Number, sizeof(T) == 4 ? "float32" : "float64");
    out = v.get<T>();
  } else if constexpr (detail::IsOptional<T>::value) {
    typename T::value_type item = out.value_or(typename T::value_type{});
    Value(v, item, flags);
    if (!error_) out = std::move(item);
  } else if constexpr (detail::IsShared<T>::value) {
    if (out) return Value(v, *out, flags);
    auto item = std::make_shared<typename T::element_type>();
    Value(v, *item, flags);
    if (!error_) out = std::move(item);
  } else if constexpr (detail::IsVector<T>::value) {
    if (!v.is_array()) return Mismatch(v, Kind::List, "array");
    T items(v.size());
    for (size_t i = 0; i < v.size() && !error_; ++i) {
      if (v[i].is_null()) continue;  // a zero element
      Push(std::to_string(i), Step::Index);
      Value(v[i], items[i], flags);
      Pop();
    }
    if (!error_) out = std::move(items);
  } else if constexpr (detail::IsMap<T>::value) {
    if (!v.is_object()) return Mismatch(v, Kind::Map, "object");
    T items;
    for (auto it = v.begin(); it != v.end() && !error_; ++it) {
      auto& item = items[it.key()];
      if (it.value().is_null()) continue;
      Push(it.key(), Step::MapKey);
      Value(it.value(), item, flags);
      Pop();
    }
    if (!error_) out = std::move(items);
  } else {
    static_assert(Record<T>, "a field type the codec does not know: give the record a Fields function");
    if (!v.is_object()) return Mismatch(v, Kind::Record, "object");
    FieldDecoder reader(*this, v);
    Fields(reader, out);
  }
}

namespace detail {

template <class T>
bool IsEmpty(const T& v) {
  if constexpr (std::is_same_v<T, nlohmann::json>) {
    return v.is_null();
  } else if constexpr (std::is_same_v<T, std::string> || IsVector<T>::value || IsMap<T>::value) {
    return v.empty();
  } else if constexpr (IsAtomic<T>::value) {
    return v.load() == typename T::value_type{};
  } else if constexpr (std::is_arithmetic_v<T>) {
    return v == T{};
  } else if constexpr (IsOptional<T>::value || IsShared<T>::value) {
    return !v || IsEmpty(*v);
  } else {
    return false;  // a record is never empty
  }
}

template <class T>
nlohmann::ordered_json ToValue(const T& v, unsigned flags) {
  using nlohmann::ordered_json;
  if constexpr (std::is_same_v<T, nlohmann::json>) {
    return ordered_json(v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if ((flags & NullWhenEmpty) && v.empty()) return nullptr;
    if (flags & Base64) return EncodeBase64(v);
    return v;
  } else if constexpr (IsAtomic<T>::value) {
    return v.load();
  } else if constexpr (std::is_arithmetic_v<T>) {
    return v;
  } else if constexpr (IsOptional<T>::value || IsShared<T>::value) {
    if (!v) return nullptr;
    return ToValue(*v, flags);
  } else if constexpr (IsVector<T>::value) {
    if ((flags & NullWhenEmpty) && v.empty()) return nullptr;
    ordered_json out = ordered_json::array();
    for (const auto& e : v) out.push_back(ToValue(e, flags & Base64));
    return out;
  } else if constexpr (IsMap<T>::value) {
    if ((flags & NullWhenEmpty) && v.empty()) return nullptr;
    ordered_json out = ordered_json::object();
    for (const auto& [k, e] : v) out[k] = ToValue(e, flags & Base64);
    return out;
  } else {
    static_assert(Record<T>, "a field type the codec does not know: give the record a Fields function");
    FieldEncoder w;
    Fields(w, const_cast<T&>(v));  // the writer only reads
    return std::move(w.out);
  }
}

}  // namespace detail

template <class T>
void FieldEncoder::operator()(std::string_view key, const T& field, unsigned flags) {
  if (flags & ReadOnly) return;
  if ((flags & OmitEmpty) && detail::IsEmpty(field)) return;
  out[std::string(key)] = detail::ToValue(field, flags);
}

// Decodes doc into r: an object's keys into the record's fields; null
// leaves r as it was.
template <class R>
Status Decode(const nlohmann::json& doc, R& r, const DecodeOptions& options = {}) {
  Decoder d(options);
  d.Document(doc, r);
  return d.Done();
}

// The record's JSON object, keys in the order its Fields names them.
template <class R>
nlohmann::ordered_json Encode(const R& r) {
  return detail::ToValue(r, 0);
}

}  // namespace base::jsonio
