#include "vytrig/transitions/workflow/json_text.h"

#include <fmt/format.h>

#include "base/jsonio/json_reader.h"

namespace vytrig::workflow::detail {
namespace {

using Json = nlohmann::json;

// Builds the document like the library's own DOM reader and keeps where the
// text went wrong, so the message is ours.
class FirstValueReader {
 public:
  explicit FirstValueReader(Json& out) : dom_(out, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) { return dom_.number_float(v, s); }
  bool string(Json::string_t& v) { return dom_.string(v); }
  bool binary(Json::binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return dom_.start_object(n); }
  bool key(Json::string_t& v) { return dom_.key(v); }
  bool end_object() { return dom_.end_object(); }
  bool start_array(std::size_t n) { return dom_.start_array(n); }
  bool end_array() { return dom_.end_array(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
    position_ = position;
    return false;
  }

  std::string Problem(size_t textSize) const {
    if (position_ >= textSize) return "the JSON text ends too early";
    return fmt::format("invalid JSON at byte {}", position_);
  }

 private:
  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::size_t position_ = 0;
};

}  // namespace

base::Result<Json> FirstValue(std::string_view text) {
  Json out;
  FirstValueReader reader(out);
  if (!Json::sax_parse(text.begin(), text.end(), &reader, Json::input_format_t::json, false)) {
    return base::Fail(reader.Problem(text.size()));
  }
  return out;
}

base::Result<Json> ObjectOf(std::string_view text) {
  auto v = FirstValue(text);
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
