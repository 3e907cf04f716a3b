#include "base/jsonio/json_reader.h"

#include <cmath>

#include "base/strings/strings.h"

namespace base::jsonio {
const nlohmann::json* FindMember(const nlohmann::json& obj, const std::string& name) {
  if (!obj.is_object()) return nullptr;
  if (auto it = obj.find(name); it != obj.end()) return &*it;
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (strings::EqualFold(it.key(), name)) return &it.value();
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

void Reader::Fail(const std::string& name, const nlohmann::json& value, const std::string& want) {
  if (error_) return;
  std::string path;
  for (const auto& p : path_) path += p + ".";
  path += name;
  std::string what = TypeWord(value);
  if (value.is_number()) what = "number " + value.dump();
  error_ = Error("json: cannot unmarshal " + what + " into field " + path + " of type " + want);
}

Status Reader::Done() const {
  if (error_) return base::Fail(*error_);
  return {};
}

void Reader::Text(const nlohmann::json& obj, const std::string& name, std::string& out) {
  const auto* v = FindMember(obj, name);
  if (!v || v->is_null()) return;
  if (!v->is_string()) return Fail(name, *v, "string");
  out = v->get<std::string>();
}

void Reader::Int(const nlohmann::json& obj, const std::string& name, int64_t& out) {
  const auto* v = FindMember(obj, name);
  if (!v || v->is_null()) return;
  if (v->is_number_integer()) {
    out = v->get<int64_t>();
  } else if (v->is_number_unsigned() && v->get<uint64_t>() <= INT64_MAX) {
    out = static_cast<int64_t>(v->get<uint64_t>());
  } else {
    Fail(name, *v, "int64");
  }
}

void Reader::Uint(const nlohmann::json& obj, const std::string& name, uint64_t& out) {
  const auto* v = FindMember(obj, name);
  if (!v || v->is_null()) return;
  if (v->is_number_unsigned()) {
    out = v->get<uint64_t>();
  } else if (v->is_number_integer() && v->get<int64_t>() >= 0) {
    out = static_cast<uint64_t>(v->get<int64_t>());
  } else {
    Fail(name, *v, "uint64");
  }
}

void Reader::Double(const nlohmann::json& obj, const std::string& name, double& out) {
  const auto* v = FindMember(obj, name);
  if (!v || v->is_null()) return;
  if (!v->is_number()) return Fail(name, *v, "float64");
  out = v->get<double>();
}

void Reader::Bool(const nlohmann::json& obj, const std::string& name, bool& out) {
  const auto* v = FindMember(obj, name);
  if (!v || v->is_null()) return;
  if (!v->is_boolean()) return Fail(name, *v, "bool");
  out = v->get<bool>();
}

void Reader::Object(const nlohmann::json& obj, const std::string& name,
                    const std::function<void(const nlohmann::json&)>& fn) {
  const auto* v = FindMember(obj, name);
  if (!v || v->is_null()) return;
  if (!v->is_object()) return Fail(name, *v, "object");
  path_.push_back(name);
  fn(*v);
  path_.pop_back();
}

bool Reader::Array(const nlohmann::json& obj, const std::string& name,
                   const std::function<void(const nlohmann::json&)>& fn) {
  const auto* v = FindMember(obj, name);
  if (!v || v->is_null()) return false;
  if (!v->is_array()) {
    Fail(name, *v, "array");
    return false;
  }
  path_.push_back(name);
  for (const auto& e : *v) {
    if (!Ok()) break;
    fn(e);
  }
  path_.pop_back();
  return true;
}

bool Reader::TextList(const nlohmann::json& obj, const std::string& name, std::vector<std::string>& out) {
  std::vector<std::string> items;
  bool present = Array(obj, name, [&](const nlohmann::json& e) {
    if (!e.is_string()) return Fail(std::to_string(items.size()), e, "string");
    items.push_back(e.get<std::string>());
  });
  if (present && Ok()) out = std::move(items);
  return present;
}

}  // namespace base::jsonio
