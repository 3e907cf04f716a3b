#include "vytrig/transitions/workflow/json_text.h"

#include <fmt/format.h>

#include "base/jsonio/json_parse.h"
#include "base/jsonio/json_reader.h"

namespace vytrig::workflow::detail {

using Json = nlohmann::json;

base::Result<Json> ObjectOf(std::string_view text) {
  auto v = base::jsonio::Parse(text, {.FirstValueOnly = true});
  if (!v) return v;
  if (!v->is_object()) return base::Fail(fmt::format("expected a JSON object, found {}", base::jsonio::TypeWord(*v)));
  return v;
}

base::Status OptionalText(const Json& obj, const char* key, const std::string& owner, std::string& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return {};
  if (!it->is_string()) return base::Fail(fmt::format("field {} of {} must be a text", key, owner));
  out = it->get<std::string>();
  return {};
}

base::Status OptionalBool(const Json& obj, const char* key, const std::string& owner, bool& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return {};
  if (!it->is_boolean()) return base::Fail(fmt::format("field {} of {} must be a boolean", key, owner));
  out = it->get<bool>();
  return {};
}

}  // namespace vytrig::workflow::detail
