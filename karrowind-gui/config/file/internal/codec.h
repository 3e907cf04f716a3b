// One list of keys per record, for reading and for writing: a record type
// offers `template <class V> void Fields(V& v, Record& r)` naming each field
// once with its JSON key and its rules for absent values; Encode and Decode
// walk that list. Decoding matches keys exactly, else without regard to
// case, ignores unknown keys and leaves fields of missing or null keys as
// they were. Stateless apart from the coder objects; one coder per call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/jsonio/json_reader.h"
#include "base/result/result.h"

namespace karrowind::config::file::internal {

using Json = nlohmann::ordered_json;

// How an absent optional value or a never-filled list is written.
enum class Absent { Null, Omit };

// A 32-bit float as the shortest decimal that reads back to it (1.1f is
// 1.1, not 1.100000023841858).
double FloatValue(float f);

class Encoder {
 public:
  Json out = Json::object();

  void Text(const char* key, const std::string& v, bool omitEmpty = false) {
    if (!omitEmpty || !v.empty()) out[key] = v;
  }
  void Bool(const char* key, const bool& v) { out[key] = v; }
  void Float(const char* key, const float& v) { out[key] = FloatValue(v); }
  void Int(const char* key, const int64_t& v, bool omitZero = false) {
    if (!omitZero || v != 0) out[key] = v;
  }
  void OptInt(const char* key, const std::optional<int64_t>& v, Absent absent) {
    if (v) out[key] = *v;
    else if (absent == Absent::Null) out[key] = nullptr;
  }
  void Strings(const char* key, const std::optional<std::vector<std::string>>& v, bool omitEmpty = false) {
    if (omitEmpty && (!v || v->empty())) return;
    if (!v) {
      out[key] = nullptr;
      return;
    }
    out[key] = Json::array();
    for (const auto& s : *v) out[key].push_back(s);
  }
  template <class R>
  void Record(const char* key, const R& r) {
    out[key] = Encode(r);
  }
  template <class R>
  void OptRecord(const char* key, const std::optional<R>& r, Absent absent) {
    if (r) out[key] = Encode(*r);
    else if (absent == Absent::Null) out[key] = nullptr;
  }
  template <class R>
  void List(const char* key, const std::optional<std::vector<R>>& v, bool omitEmpty = false) {
    if (omitEmpty && (!v || v->empty())) return;
    if (!v) {
      out[key] = nullptr;
      return;
    }
    out[key] = Json::array();
    for (const auto& e : *v) out[key].push_back(Encode(e));
  }

  template <class R>
  static Json Encode(const R& r) {
    Encoder e;
    Fields(e, const_cast<R&>(r));  // the encoder only reads
    return std::move(e.out);
  }
};

class Decoder {
 public:
  Decoder(base::jsonio::Reader& reader, const nlohmann::json& obj) : r_(reader), obj_(obj) {}

  void Text(const char* key, std::string& v, bool = false) { r_.Text(obj_, key, v); }
  void Bool(const char* key, bool& v) { r_.Bool(obj_, key, v); }
  void Float(const char* key, float& v) {
    double d = v;
    r_.Double(obj_, key, d);
    v = static_cast<float>(d);
  }
  void Int(const char* key, int64_t& v, bool = false) { r_.Int(obj_, key, v); }
  void OptInt(const char* key, std::optional<int64_t>& v, Absent) {
    const auto* m = base::jsonio::FindMember(obj_, key);
    if (!m || m->is_null()) return;
    int64_t x = 0;
    r_.Int(obj_, key, x);
    if (r_.Ok()) v = x;
  }
  void Strings(const char* key, std::optional<std::vector<std::string>>& v, bool = false) {
    std::vector<std::string> got;
    bool present = r_.Array(obj_, key, [&](const nlohmann::json& e) {
      if (!e.is_string()) return r_.Fail(key, e, "string");
      got.push_back(e.get<std::string>());
    });
    if (present && r_.Ok()) v = std::move(got);
  }
  template <class R>
  void Record(const char* key, R& r) {
    r_.Object(obj_, key, [&](const nlohmann::json& o) { Into(r_, o, r); });
  }
  template <class R>
  void OptRecord(const char* key, std::optional<R>& r, Absent) {
    r_.Object(obj_, key, [&](const nlohmann::json& o) {
      if (!r) r.emplace();
      Into(r_, o, *r);
    });
  }
  template <class R>
  void List(const char* key, std::optional<std::vector<R>>& v, bool = false) {
    std::vector<R> got;
    bool present = r_.Array(obj_, key, [&](const nlohmann::json& e) {
      if (!e.is_object() && !e.is_null()) return r_.Fail(key, e, "object");
      got.emplace_back();
      if (e.is_object()) Into(r_, e, got.back());
    });
    if (present && r_.Ok()) v = std::move(got);
  }

  template <class R>
  static void Into(base::jsonio::Reader& reader, const nlohmann::json& obj, R& r) {
    Decoder d(reader, obj);
    Fields(d, r);
  }

 private:
  base::jsonio::Reader& r_;
  const nlohmann::json& obj_;
};

// Parses a JSON document; the error tells where the syntax broke.
base::Result<nlohmann::json> Parse(const std::string& text);

// Decodes an object into r; a document of another kind than an object
// fails (null leaves r unchanged).
template <class R>
base::Status Decode(const nlohmann::json& doc, R& r) {
  if (doc.is_null()) return {};
  base::jsonio::Reader reader;
  if (!doc.is_object()) {
    reader.Fail("", doc, "object");
    return reader.Done();
  }
  Decoder::Into(reader, doc, r);
  return reader.Done();
}

// Decodes a list of records and keeps the first in r; an empty list (or
// null) leaves r unchanged.
template <class R>
base::Status DecodeFirst(const nlohmann::json& doc, R& r) {
  if (doc.is_null()) return {};
  base::jsonio::Reader reader;
  if (!doc.is_array()) {
    reader.Fail("", doc, "array");
    return reader.Done();
  }
  for (size_t i = 0; i < doc.size(); ++i) {
    // Every element must decode; only the first is kept.
    R scratch = i == 0 ? r : R{};
    if (auto s = Decode(doc[i], scratch); !s) return s;
    if (i == 0) r = std::move(scratch);
  }
  return {};
}

template <class R>
Json Encode(const R& r) {
  return Encoder::Encode(r);
}

}  // namespace karrowind::config::file::internal
