// The debug dump's view of JSON bodies: the members that the record tables
// mark sensitive are found by their wire names, so that a secret travels
// only on the wire and never into a log.
#include <nlohmann/json.hpp>

#include "kez-sdk/private/protocol/shape/descriptor.h"

namespace kez::protocol::shape {
namespace {

using nlohmann::ordered_json;

void MaskValue(const TypeDesc& t, ordered_json& v, std::string_view mask, bool& changed);

void MaskRecord(const StructDesc& d, ordered_json& obj, std::string_view mask, bool& changed) {
  if (!obj.is_object()) return;
  for (size_t i = 0; i < d.count; ++i) {
    const FieldDesc& f = d.fields[i];
    if (f.location != Location::Body || f.Has(kNoJSON) || f.Has(kPrivate)) continue;
    auto it = obj.find(std::string(f.WireName()));
    if (it == obj.end() || it->is_null()) continue;
    if (f.Has(kSensitive)) {
      *it = std::string(mask);
      changed = true;
    } else {
      MaskValue(*f.type, *it, mask, changed);
    }
  }
}

void MaskValue(const TypeDesc& t, ordered_json& v, std::string_view mask, bool& changed) {
  switch (t.kind) {
    case Kind::Structure:
      MaskRecord(*t.record, v, mask, changed);
      break;
    case Kind::List:
      if (v.is_array()) {
        for (auto& e : v) MaskValue(*t.elem, e, mask, changed);
      }
      break;
    case Kind::Map:
      if (v.is_object()) {
        for (auto& [k, e] : v.items()) MaskValue(*t.elem, e, mask, changed);
      }
      break;
    default:
      break;
  }
}

}  // namespace

std::string Record::MaskSensitive(std::string body, std::string_view mask) const {
  const StructDesc& d = Descriptor();
  const FieldDesc* payload = d.PayloadField();
  const StructDesc* root = &d;
  if (payload) {
    if (payload->type->kind != Kind::Structure) return body;
    root = payload->type->record;
  }
  auto doc = ordered_json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return body;
  bool changed = false;
  MaskRecord(*root, doc, mask, changed);
  return changed ? doc.dump() : body;
}

}  // namespace kez::protocol::shape
