#include "kez-sdk/internal/jmespath/value.h"

#include <fmt/format.h>

namespace kez::internal::jmespath {

bool Value::Truthy() const {
  if (IsNull()) return false;
  if (IsBool()) return AsBool();
  if (IsString()) return !AsString().empty();
  if (IsList()) return !AsList().empty();
  if (IsObject()) return !AsObject().Keys().empty();
  return true;
}

std::string Value::TypeName() const {
  if (IsNull()) return "null";
  if (IsBool()) return "boolean";
  if (IsNumber()) return "number";
  if (IsString()) return "string";
  if (IsTime()) return "string";
  if (IsList()) return "array";
  return "object";
}

std::string Value::Debug() const {
  if (IsNull()) return "null";
  if (IsBool()) return AsBool() ? "true" : "false";
  if (IsInt()) return std::to_string(AsInt());
  if (IsDouble()) return fmt::format("{}", std::get<double>(v_));
  if (IsString()) return "\"" + AsString() + "\"";
  if (IsTime()) return fmt::format("time({})", AsTime().time_since_epoch().count());
  std::string out;
  if (IsList()) {
    out = "[";
    for (size_t i = 0; i < AsList().size(); ++i) out += (i ? "," : "") + AsList()[i].Debug();
    return out + "]";
  }
  out = "{";
  bool first = true;
  for (auto& k : AsObject().Keys()) {
    auto v = AsObject().Get(k);
    out += (first ? "" : ",") + k + ":" + (v ? v->Debug() : "null");
    first = false;
  }
  return out + "}";
}

bool Equal(const Value& a, const Value& b, bool numeric) {
  if (a.IsNumber() && b.IsNumber()) {
    if (a.IsInt() && b.IsInt()) return a.AsInt() == b.AsInt();
    if (!numeric && a.IsInt() != b.IsInt()) return false;
    return a.AsNumber() == b.AsNumber();
  }
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
  if (a.IsBool() && b.IsBool()) return a.AsBool() == b.AsBool();
  if (a.IsString() && b.IsString()) return a.AsString() == b.AsString();
  if (a.IsTime() && b.IsTime()) return a.AsTime() == b.AsTime();
  if (a.IsList() && b.IsList()) {
    auto& x = a.AsList();
    auto& y = b.AsList();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
      if (!Equal(x[i], y[i], numeric)) return false;
    }
    return true;
  }
  if (a.IsObject() && b.IsObject()) {
    auto ka = a.AsObject().Keys();
    auto kb = b.AsObject().Keys();
    if (ka.size() != kb.size()) return false;
    for (auto& k : ka) {
      auto va = a.AsObject().Get(k);
      auto vb = b.AsObject().Get(k);
      if (!vb || !Equal(va ? *va : Value(), *vb, numeric)) return false;
    }
    return true;
  }
  return false;
}

std::vector<Value> Object::Values() const {
  std::vector<Value> out;
  for (auto& k : Keys()) {
    if (auto v = Get(k)) out.push_back(*v);
  }
  return out;
}

std::optional<Value> MapObject::Get(std::string_view key) const {
  for (auto& [k, v] : entries_) {
    if (k == key) return v;
  }
  return std::nullopt;
}

std::vector<std::string> MapObject::Keys() const {
  std::vector<std::string> out;
  for (auto& [k, v] : entries_) out.push_back(k);
  return out;
}

Value FromJSON(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::boolean: return Value(j.get<bool>());
    case nlohmann::json::value_t::number_integer: return Value(j.get<int64_t>());
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return Value(j.get<double>());
    case nlohmann::json::value_t::string: return Value(j.get<std::string>());
    case nlohmann::json::value_t::array: {
      Value::List l;
      for (auto& e : j) l.push_back(FromJSON(e));
      return Value(std::move(l));
    }
    case nlohmann::json::value_t::object: {
      std::vector<std::pair<std::string, Value>> es;
      for (auto it = j.begin(); it != j.end(); ++it) es.emplace_back(it.key(), FromJSON(it.value()));
      return Value(std::make_shared<const MapObject>(std::move(es)));
    }
    default: return Value();
  }
}

}  // namespace kez::internal::jmespath
