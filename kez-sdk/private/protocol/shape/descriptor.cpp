#include "kez-sdk/private/protocol/shape/descriptor.h"

#include <cstring>
#include <nlohmann/json.hpp>

#include "kez-sdk/private/protocol/shape/text_form.h"

namespace kez::protocol::shape {

constinit const TypeDesc kString{Kind::String};
constinit const TypeDesc kInteger{Kind::Integer};
constinit const TypeDesc kDouble{Kind::Double};
constinit const TypeDesc kFloat{.kind = Kind::Double, .single_precision = true};
constinit const TypeDesc kBoolean{Kind::Boolean};
constinit const TypeDesc kBlob{Kind::Blob};
constinit const TypeDesc kTimestamp{Kind::Timestamp};
constinit const TypeDesc kJSONValue{Kind::JSONValue};
constinit const TypeDesc kStream{Kind::Stream};

constinit const SlotOps kRecordOps{
    [](const void* s) { return static_cast<bool>(*static_cast<const RecordRef*>(s)); },
    [](void* s) { static_cast<RecordRef*>(s)->reset(); },
    [](const TypeDesc& t, void* s) { *static_cast<RecordRef*>(s) = RecordRef(t.record->make()); },
    [](const void* s) { return static_cast<const RecordRef*>(s)->base(); },
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// Indexed by element kind; nested lists and maps have their own operations.
constinit const SlotOps kListOps[11] = {
    ListOps<RecordRef>::ops,     {},  {},  ListOps<StringSlot>::ops,    ListOps<IntegerSlot>::ops,
    ListOps<DoubleSlot>::ops,    ListOps<BooleanSlot>::ops, ListOps<BlobSlot>::ops, ListOps<TimestampSlot>::ops,
    ListOps<JSONValueSlot>::ops, ListOps<StreamSlot>::ops};
constinit const SlotOps kMapOps[11] = {
    MapOps<RecordRef>::ops,     {},  {},  MapOps<StringSlot>::ops,    MapOps<IntegerSlot>::ops,
    MapOps<DoubleSlot>::ops,    MapOps<BooleanSlot>::ops, MapOps<BlobSlot>::ops, MapOps<TimestampSlot>::ops,
    MapOps<JSONValueSlot>::ops, MapOps<StreamSlot>::ops};
static_assert(static_cast<size_t>(Kind::Stream) == 10, "kListOps and kMapOps are indexed by kind");

std::string_view KindTypeName(Kind k) {
  switch (k) {
    case Kind::Structure: return "structure";
    case Kind::List: return "list";
    case Kind::Map: return "map";
    case Kind::String: return "string";
    case Kind::Integer: return "long";
    case Kind::Double: return "double";
    case Kind::Boolean: return "boolean";
    case Kind::Blob: return "blob";
    case Kind::Timestamp: return "timestamp";
    case Kind::JSONValue: return "jsonvalue";
    case Kind::Stream: return "blob";
  }
  return "";
}

const FieldDesc* StructDesc::Field(std::string_view n) const {
  for (size_t i = 0; i < count; ++i) {
    if (n == fields[i].name) return &fields[i];
  }
  return nullptr;
}

bool Present(const TypeDesc& t, const void* slot) {
  switch (t.kind) {
    case Kind::Structure:
    case Kind::List:
    case Kind::Map: return t.ops->present(slot);
    case Kind::String: return static_cast<const StringSlot*>(slot)->has_value();
    case Kind::Integer: return static_cast<const IntegerSlot*>(slot)->has_value();
    case Kind::Double: return static_cast<const DoubleSlot*>(slot)->has_value();
    case Kind::Boolean: return static_cast<const BooleanSlot*>(slot)->has_value();
    case Kind::Blob: return *static_cast<const BlobSlot*>(slot) != nullptr;
    case Kind::Timestamp: return static_cast<const TimestampSlot*>(slot)->has_value();
    case Kind::JSONValue: return *static_cast<const JSONValueSlot*>(slot) != nullptr;
    case Kind::Stream: return *static_cast<const StreamSlot*>(slot) != nullptr;
  }
  return false;
}

std::string Record::String() const { return Prettify(*this); }

}  // namespace kez::protocol::shape
