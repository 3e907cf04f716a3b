#include "base/jsonio/json_parse.h"

#include <fmt/format.h>

namespace base::jsonio {
namespace {

using Json = nlohmann::json;

// Builds the document like the library's own DOM reader and keeps where the
// text went wrong, so that the message is ours.
class DocumentReader {
 public:
  explicit DocumentReader(Json& out) : dom_(out, false) {}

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

  std::string Problem(std::size_t textSize) const {
    if (position_ >= textSize) return "the JSON text ends too early";
    return fmt::format("invalid JSON at byte {}", position_);
  }

 private:
  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::size_t position_ = 0;
};

}  // namespace

Result<Json> Parse(std::string_view text, const ParseOptions& options) {
  Json out;
  DocumentReader reader(out);
  if (!Json::sax_parse(text.begin(), text.end(), &reader, Json::input_format_t::json, !options.FirstValueOnly)) {
    return Fail(reader.Problem(text.size()));
  }
  return out;
}

}  // namespace base::jsonio
