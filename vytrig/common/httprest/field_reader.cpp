#include "vytrig/common/httprest/field_reader.h"

#include <limits>

#include "base/base64/base64.h"

namespace vytrig::common::httprest {

namespace {

const char* KindName(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "bool";
    case nlohmann::json::value_t::string: return "string";
    case nlohmann::json::value_t::array: return "array";
    case nlohmann::json::value_t::object: return "object";
    default: return "number";
  }
}

}  // namespace

const nlohmann::json* FieldReader::Find(const char* key) {
  if (error_ || !object_.is_object()) return nullptr;
  auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

void FieldReader::Mismatch(const char* key, const char* want, const nlohmann::json& got) {
  if (!error_) {
    error_ = base::Error(std::string("cannot read \"") + key + "\": want " + want + ", got " + KindName(got));
  }
}

bool FieldReader::ReadInt(const char* key, const nlohmann::json& v, std::int64_t& out) {
  if (v.is_number_integer()) {
    out = v.get<std::int64_t>();
    return true;
  }
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= std::numeric_limits<std::int64_t>::max()) {
    out = static_cast<std::int64_t>(v.get<std::uint64_t>());
    return true;
  }
  Mismatch(key, "a whole number", v);
  return false;
}

void FieldReader::String(const char* key, std::string& out) {
  if (auto* v = Find(key)) {
    if (v->is_string()) {
      out = v->get<std::string>();
    } else {
      Mismatch(key, "string", *v);
    }
  }
}

void FieldReader::Int64(const char* key, std::int64_t& out) {
  if (auto* v = Find(key)) ReadInt(key, *v, out);
}

void FieldReader::IntOrAbsent(const char* key, std::optional<std::int64_t>& out) {
  if (auto* v = Find(key)) {
    std::int64_t n = 0;
    if (ReadInt(key, *v, n)) out = n;
  }
}

void FieldReader::Bool(const char* key, bool& out) {
  if (auto* v = Find(key)) {
    if (v->is_boolean()) {
      out = v->get<bool>();
    } else {
      Mismatch(key, "bool", *v);
    }
  }
}

void FieldReader::Bytes(const char* key, std::string& out) {
  auto* v = Find(key);
  if (!v) return;
  if (!v->is_string()) return Mismatch(key, "base64 string", *v);
  auto bytes = base::base64::Decode(v->get_ref<const std::string&>());
  if (!bytes) {
    error_ = base::Error(std::string("cannot read \"") + key + "\": " + bytes.error().What());
    return;
  }
  out = std::move(*bytes);
}

void FieldReader::StringList(const char* key, std::vector<std::string>& out) {
  auto* v = Find(key);
  if (!v) return;
  if (!v->is_array()) return Mismatch(key, "array", *v);
  std::vector<std::string> list;
  for (const auto& e : *v) {
    if (e.is_null()) {
      list.emplace_back();
    } else if (e.is_string()) {
      list.push_back(e.get<std::string>());
    } else {
      return Mismatch(key, "array of strings", e);
    }
  }
  out = std::move(list);
}

void FieldReader::StringMap(const char* key, std::map<std::string, std::string>& out) {
  auto* v = Find(key);
  if (!v) return;
  if (!v->is_object()) return Mismatch(key, "object", *v);
  std::map<std::string, std::string> map;
  for (const auto& [k, e] : v->items()) {
    if (e.is_null()) {
      map[k];
    } else if (e.is_string()) {
      map[k] = e.get<std::string>();
    } else {
      return Mismatch(key, "object of strings", e);
    }
  }
  out = std::move(map);
}

void FieldReader::Value(const char* key, std::optional<nlohmann::json>& out) {
  if (error_ || !object_.is_object()) return;
  auto it = object_.find(key);
  if (it != object_.end()) out = *it;
}

void FieldReader::Object(const char* key, const std::function<void(FieldReader&)>& read, bool* present) {
  auto* v = Find(key);
  if (!v) return;
  if (!v->is_object()) return Mismatch(key, "object", *v);
  if (present) *present = true;
  FieldReader inner(*v);
  read(inner);
  if (inner.error_ && !error_) error_ = base::Error(std::string("\"") + key + "\": " + inner.error_->What());
}

base::Status FieldReader::Result() const {
  if (error_) return std::unexpected(*error_);
  return {};
}

base::Result<nlohmann::json> ParseObject(const std::string& body) {
  if (body.empty()) return nlohmann::json::object();
  nlohmann::json doc = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    // Parse again only to learn where it broke; the throwing parser words it.
    try {
      [[maybe_unused]] auto ignored = nlohmann::json::parse(body);
    } catch (const nlohmann::json::exception& e) {
      return base::Fail(e.what());
    }
    return base::Fail("invalid JSON");
  }
  if (!doc.is_object() && !doc.is_null()) {
    return base::Fail(std::string("cannot read a JSON ") + KindName(doc) + " into the request record");
  }
  return doc;
}

}  // namespace vytrig::common::httprest
