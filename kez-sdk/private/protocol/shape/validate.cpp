#include "kez-sdk/private/protocol/shape/validate.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

namespace kez::protocol::shape {
namespace {

// Length of a present slot for the minimum-length rule (bytes of texts and
// blobs, entries of lists and maps); -1 for kinds without a length.
int64_t LengthOf(const TypeDesc& t, const void* slot) {
  switch (t.kind) {
    case Kind::String: return static_cast<int64_t>((*static_cast<const StringSlot*>(slot))->size());
    case Kind::Blob: return static_cast<int64_t>((*static_cast<const BlobSlot*>(slot))->size());
    case Kind::List:
    case Kind::Map: return static_cast<int64_t>(t.ops->size(slot));
    case Kind::JSONValue: return static_cast<int64_t>((*static_cast<const JSONValueSlot*>(slot))->size());
    default: return -1;
  }
}

bool Checked(const TypeDesc* t) { return t && t->kind == Kind::Structure && t->record->has_check; }

void Nested(request::ErrInvalidParams& into, const std::string& ctx, const Record& r) {
  if (auto e = ValidateRecord(r)) into.AddNested(ctx, *e);
}

}  // namespace

std::shared_ptr<request::ErrInvalidParams> ValidateRecord(const Record& r) {
  const StructDesc& d = r.Descriptor();
  auto errs = std::make_shared<request::ErrInvalidParams>(d.name);
  for (size_t i = 0; i < d.count; ++i) {
    const FieldDesc& f = d.fields[i];
    if (f.Has(kPrivate)) continue;
    const void* slot = SlotOf(r, f);
    if (!Present(*f.type, slot)) {
      if (f.Has(kRequired)) errs->Add(request::NewErrParamRequired(f.name));
      continue;
    }
    if (f.Has(kHasMinLen)) {
      int64_t n = LengthOf(*f.type, slot);
      if (n >= 0 && static_cast<double>(n) < f.min) errs->Add(request::NewErrParamMinLen(f.name, static_cast<int>(f.min)));
    }
    if (f.Has(kHasMinValue)) {
      double v = 0;
      bool num = true;
      if (f.type->kind == Kind::Integer) {
        v = static_cast<double>(**static_cast<const IntegerSlot*>(slot));
      } else if (f.type->kind == Kind::Double) {
        v = **static_cast<const DoubleSlot*>(slot);
      } else {
        num = false;
      }
      if (num && v < f.min) errs->Add(request::NewErrParamMinValue(f.name, f.min));
    }
  }
  for (size_t i = 0; i < d.count; ++i) {
    const FieldDesc& f = d.fields[i];
    if (f.Has(kPrivate)) continue;
    const void* slot = SlotOf(r, f);
    const TypeDesc& t = *f.type;
    if (!Present(t, slot)) continue;
    if (Checked(&t)) {
      Nested(*errs, f.name, *t.ops->record(slot));
    } else if (t.kind == Kind::List && Checked(t.elem)) {
      size_t n = t.ops->size(slot);
      for (size_t k = 0; k < n; ++k) {
        const Record* e = t.elem->ops->record(t.ops->at(slot, k));
        if (e) Nested(*errs, fmt::format("{}[{}]", f.name, k), *e);
      }
    } else if (t.kind == Kind::Map && Checked(t.elem)) {
      std::vector<std::string> keys;
      t.ops->keys(slot, keys);
      for (auto& k : keys) {
        const Record* e = t.elem->ops->record(t.ops->find(slot, k));
        if (e) Nested(*errs, fmt::format("{}[{}]", f.name, k), *e);
      }
    }
  }
  if (errs->Len() == 0) return nullptr;
  return errs;
}

kezerr::Err Validate(const Record& r) { return ValidateRecord(r); }

}  // namespace kez::protocol::shape
