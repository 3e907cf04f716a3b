#include "vytrig/common/httprest/field_reader.h"

namespace vytrig::common::httprest {

namespace {

base::jsonio::DecodeOptions RequestOptions() {
  base::jsonio::DecodeOptions o;
  o.Keys = base::jsonio::KeyMatch::Exact;
  o.Style = base::jsonio::MessageStyle::Quoted;
  o.Root = "the request record";
  return o;
}

}  // namespace

FieldReader::FieldReader(const nlohmann::json& object)
    : own_(std::make_unique<base::jsonio::Decoder>(RequestOptions())), decoder_(own_.get()), object_(object) {}

void FieldReader::String(const char* key, std::string& out) { decoder_->Field(object_, key, out); }
void FieldReader::Int64(const char* key, std::int64_t& out) { decoder_->Field(object_, key, out); }
void FieldReader::IntOrAbsent(const char* key, std::optional<std::int64_t>& out) { decoder_->Field(object_, key, out); }
void FieldReader::Bool(const char* key, bool& out) { decoder_->Field(object_, key, out); }
void FieldReader::Bytes(const char* key, std::string& out) { decoder_->Field(object_, key, out, base::jsonio::Base64); }
void FieldReader::StringList(const char* key, std::vector<std::string>& out) { decoder_->Field(object_, key, out); }
void FieldReader::StringMap(const char* key, std::map<std::string, std::string>& out) {
  decoder_->Field(object_, key, out);
}
void FieldReader::Value(const char* key, std::optional<nlohmann::json>& out) { decoder_->Field(object_, key, out); }

void FieldReader::Object(const char* key, const std::function<void(FieldReader&)>& read, bool* present) {
  if (!decoder_->Ok()) return;
  const nlohmann::json* v = decoder_->Find(object_, key);
  if (!v || v->is_null()) return;
  decoder_->Push(key, base::jsonio::Decoder::Step::Key);
  if (v->is_object()) {
    if (present) *present = true;
    FieldReader inner(*decoder_, *v);
    read(inner);
  } else {
    decoder_->Mismatch(*v, base::jsonio::Kind::Record, "object");
  }
  decoder_->Pop();
}

base::Status FieldReader::Result() const { return decoder_->Done(); }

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
    return base::Fail("cannot read a JSON " + base::jsonio::TypeWord(doc) + " into the request record");
  }
  return doc;
}

}  // namespace vytrig::common::httprest
