#include "kez-sdk/private/protocol/shape/copy.h"

#include <nlohmann/json.hpp>

namespace kez::protocol::shape {
namespace {

void CopyFields(const Record& src, Record& dst) {
  const StructDesc& d = src.Descriptor();
  for (size_t i = 0; i < d.count; ++i) {
    const FieldDesc& f = d.fields[i];
    if (f.Has(kPrivate)) continue;
    CopySlot(*f.type, SlotOf(dst, f), SlotOf(src, f));
  }
}

bool JSONEqual(const JSONValue& a, const JSONValue& b) {
  if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      auto jt = b.find(it.key());
      if (jt == b.end() || !JSONEqual(*it, *jt)) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (!JSONEqual(a[i], b[i])) return false;
    }
    return true;
  }
  return a == b;
}

}  // namespace

void CopySlot(const TypeDesc& t, void* dst, const void* src) {
  if (!Present(t, src)) return;
  switch (t.kind) {
    case Kind::Structure: {
      t.ops->make(t, dst);
      CopyFields(*t.ops->record(src), *t.ops->record(dst));
      return;
    }
    case Kind::List: {
      t.ops->make(t, dst);
      size_t n = t.ops->size(src);
      for (size_t i = 0; i < n; ++i) CopySlot(*t.elem, t.ops->append(dst), t.ops->at(src, i));
      return;
    }
    case Kind::Map: {
      t.ops->make(t, dst);
      std::vector<std::string> keys;
      t.ops->keys(src, keys);
      for (auto& k : keys) CopySlot(*t.elem, t.ops->put(dst, k), t.ops->find(src, k));
      return;
    }
    case Kind::String: *static_cast<StringSlot*>(dst) = *static_cast<const StringSlot*>(src); return;
    case Kind::Integer: *static_cast<IntegerSlot*>(dst) = *static_cast<const IntegerSlot*>(src); return;
    case Kind::Double: *static_cast<DoubleSlot*>(dst) = *static_cast<const DoubleSlot*>(src); return;
    case Kind::Boolean: *static_cast<BooleanSlot*>(dst) = *static_cast<const BooleanSlot*>(src); return;
    case Kind::Timestamp: *static_cast<TimestampSlot*>(dst) = *static_cast<const TimestampSlot*>(src); return;
    case Kind::Blob:
      *static_cast<BlobSlot*>(dst) = std::make_shared<std::string>(**static_cast<const BlobSlot*>(src));
      return;
    case Kind::JSONValue:
      *static_cast<JSONValueSlot*>(dst) = std::make_shared<JSONValue>(**static_cast<const JSONValueSlot*>(src));
      return;
    case Kind::Stream: *static_cast<StreamSlot*>(dst) = *static_cast<const StreamSlot*>(src); return;
  }
}

std::shared_ptr<Record> CopyOf(const Record& src) {
  auto dst = src.Descriptor().make();
  CopyFields(src, *dst);
  return dst;
}

bool SlotEqual(const TypeDesc& t, const void* a, const void* b) {
  bool pa = Present(t, a), pb = Present(t, b);
  if (!pa || !pb) return pa == pb;
  switch (t.kind) {
    case Kind::Structure: return DeepEqual(*t.ops->record(a), *t.ops->record(b));
    case Kind::List: {
      size_t n = t.ops->size(a);
      if (n != t.ops->size(b)) return false;
      for (size_t i = 0; i < n; ++i) {
        if (!SlotEqual(*t.elem, t.ops->at(a, i), t.ops->at(b, i))) return false;
      }
      return true;
    }
    case Kind::Map: {
      std::vector<std::string> ka, kb;
      t.ops->keys(a, ka);
      t.ops->keys(b, kb);
      if (ka != kb) return false;
      for (auto& k : ka) {
        if (!SlotEqual(*t.elem, t.ops->find(a, k), t.ops->find(b, k))) return false;
      }
      return true;
    }
    case Kind::String: return *static_cast<const StringSlot*>(a) == *static_cast<const StringSlot*>(b);
    case Kind::Integer: return *static_cast<const IntegerSlot*>(a) == *static_cast<const IntegerSlot*>(b);
    case Kind::Double: return **static_cast<const DoubleSlot*>(a) == **static_cast<const DoubleSlot*>(b);
    case Kind::Boolean: return *static_cast<const BooleanSlot*>(a) == *static_cast<const BooleanSlot*>(b);
    case Kind::Timestamp: return *static_cast<const TimestampSlot*>(a) == *static_cast<const TimestampSlot*>(b);
    case Kind::Blob: return **static_cast<const BlobSlot*>(a) == **static_cast<const BlobSlot*>(b);
    case Kind::JSONValue:
      return JSONEqual(**static_cast<const JSONValueSlot*>(a), **static_cast<const JSONValueSlot*>(b));
    case Kind::Stream: return *static_cast<const StreamSlot*>(a) == *static_cast<const StreamSlot*>(b);
  }
  return false;
}

bool DeepEqual(const Record& a, const Record& b) {
  if (&a.Descriptor() != &b.Descriptor()) return false;
  const StructDesc& d = a.Descriptor();
  for (size_t i = 0; i < d.count; ++i) {
    const FieldDesc& f = d.fields[i];
    if (!SlotEqual(*f.type, SlotOf(a, f), SlotOf(b, f))) return false;
  }
  return true;
}

}  // namespace kez::protocol::shape
