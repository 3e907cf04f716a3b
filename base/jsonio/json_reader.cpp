#include "base/jsonio/json_reader.h"

namespace base::jsonio {

void Reader::Fail(const std::string& name, const nlohmann::json& value, const std::string& want) {
  Push(name, Step::Key);
  Mismatch(value, Kind::Record, want);
  Pop();
}

void Reader::Object(const nlohmann::json& obj, const std::string& name,
                    const std::function<void(const nlohmann::json&)>& fn) {
  if (!Ok()) return;
  const auto* v = Find(obj, name);
  if (!v || v->is_null()) return;
  if (!v->is_object()) return Fail(name, *v, "object");
  Push(name, Step::Key);
  fn(*v);
  Pop();
}

bool Reader::Array(const nlohmann::json& obj, const std::string& name,
                   const std::function<void(const nlohmann::json&)>& fn) {
  const auto* v = Find(obj, name);
  if (!v || v->is_null()) return false;
  if (!v->is_array()) {
    Fail(name, *v, "array");
    return false;
  }
  Push(name, Step::Key);
  for (const auto& e : *v) {
    if (!Ok()) break;
    fn(e);
  }
  Pop();
  return true;
}

bool Reader::TextList(const nlohmann::json& obj, const std::string& name, std::vector<std::string>& out) {
  const auto* v = Find(obj, name);
  if (!v || v->is_null()) return false;
  Field(obj, name, out);
  return true;
}

}  // namespace base::jsonio
