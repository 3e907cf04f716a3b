#include "kez-sdk/kez/credentials/document.h"

#include <fmt/format.h>

#include <sstream>

#include "kez-sdk/private/protocol/timestamp.h"

namespace kez::credentials {

base::Result<nlohmann::json> ParseDocument(std::string_view text, DocumentExtent extent) {
  nlohmann::json j;
  try {
    if (extent == DocumentExtent::FirstValue) {
      std::istringstream in{std::string(text)};
      in >> j;
    } else {
      j = nlohmann::json::parse(text);
    }
  } catch (const nlohmann::json::parse_error& e) {
    // The library's own message quotes the bytes around the fault.
    if (e.byte > text.size()) return base::Fail("the JSON document ends early");
    return base::Fail(fmt::format("malformed JSON at byte {}", e.byte));
  }
  if (!j.is_object() && !j.is_null()) {
    const std::string word = base::jsonio::TypeWord(j);
    const char* article = word[0] == 'a' || word[0] == 'o' ? "an " : "a ";
    return base::Fail(std::string("the JSON document is ") + article + word + ", not an object");
  }
  return j;
}

base::Status DecodeObject(std::string_view text, DocumentExtent extent,
                          const std::function<void(base::jsonio::Reader& r, const nlohmann::json& obj)>& read) {
  auto j = ParseDocument(text, extent);
  if (!j) return std::unexpected(j.error());
  if (j->is_null()) return {};
  base::jsonio::Reader r;
  read(r, *j);
  return r.Done();
}

void ReadTime(base::jsonio::Reader& r, const nlohmann::json& obj, const std::string& name,
              std::optional<platform::WallTime>& out) {
  const nlohmann::json* v = base::jsonio::FindMember(obj, name);
  if (!v || v->is_null()) return;
  if (!v->is_string()) return r.Fail(name, *v, "RFC 3339 time");
  auto t = protocol::ParseRFC3339(v->get<std::string>());
  if (!t) return r.Fail(name, *v, "RFC 3339 time");
  out = *t;
}

}  // namespace kez::credentials
