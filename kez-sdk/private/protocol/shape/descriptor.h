// Run-time descriptions of the service clients' records: one constant table
// per record listing its fields in declaration order with their wire tags,
// and one type description per value slot. Generated code defines the tables
// (constant-initialised); the generic engines (validation, text form, copy,
// paths, JSON, REST) walk them. Tables are immutable and may be read from
// any thread; records themselves are used by one thread at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kez-sdk/kez/request/shape.h"
#include "kez-sdk/private/protocol/shape/slots.h"

namespace kez::platform {
class Reader;
}

namespace kez::protocol::shape {

using TimePoint = std::chrono::system_clock::time_point;
using JSONValue = nlohmann::json;

// The slot types a field (or a list element, or a map value) is held in.
enum class Kind : uint8_t {
  Structure,  // Ref<R> (a RecordRef inside lists and maps)
  List,       // List<E>
  Map,        // Map<E>
  String,     // std::optional<std::string>
  Integer,    // std::optional<int64_t> ("integer" and "long")
  Double,     // std::optional<double> ("double" and "float")
  Boolean,    // std::optional<bool>
  Blob,       // std::shared_ptr<std::string>
  Timestamp,  // std::optional<TimePoint>
  JSONValue,  // std::shared_ptr<JSONValue>
  Stream,     // std::shared_ptr<platform::Reader>
};

using StringSlot = std::optional<std::string>;
using IntegerSlot = std::optional<int64_t>;
using DoubleSlot = std::optional<double>;
using BooleanSlot = std::optional<bool>;
using BlobSlot = std::shared_ptr<std::string>;
using TimestampSlot = std::optional<TimePoint>;
using JSONValueSlot = std::shared_ptr<JSONValue>;
using StreamSlot = std::shared_ptr<platform::Reader>;

// The wire type name of a kind as the `type` tag spells it.
std::string_view KindTypeName(Kind k);

enum class Location : uint8_t { Body, URI, QueryString, Header, Headers, StatusCode };

class Record;
struct StructDesc;

struct TypeDesc;

// Operations on slots whose C++ type the engines cannot name: records,
// lists and maps. One shared table serves every record slot and every list
// or map of the same element storage.
struct SlotOps {
  bool (*present)(const void* slot);
  void (*reset)(void* slot);
  void (*make)(const TypeDesc& t, void* slot);  // present and empty (a new record, list or map)
  // Records.
  Record* (*record)(const void* slot);  // nullptr when absent
  // Lists.
  size_t (*size)(const void* slot);
  void* (*at)(const void* slot, size_t i);
  void* (*append)(void* slot);  // makes the list present; a new absent element
  // Maps.
  void (*keys)(const void* slot, std::vector<std::string>& out);  // ascending
  void* (*find)(const void* slot, const std::string& key);       // nullptr when missing
  void* (*put)(void* slot, const std::string& key);               // makes the map present
};

struct TypeDesc {
  Kind kind;
  const StructDesc* record = nullptr;  // Structure
  const TypeDesc* elem = nullptr;      // List, Map
  const SlotOps* ops = nullptr;        // Structure, List, Map
  bool single_precision = false;       // Double: a "float", written with the digits of a 32-bit value
};

// Shared descriptions of the scalar slots.
extern const TypeDesc kString;
extern const TypeDesc kInteger;
extern const TypeDesc kDouble;
extern const TypeDesc kFloat;
extern const TypeDesc kBoolean;
extern const TypeDesc kBlob;
extern const TypeDesc kTimestamp;
extern const TypeDesc kJSONValue;
extern const TypeDesc kStream;

enum FieldFlag : uint32_t {
  kRequired = 1u << 0,
  kSensitive = 1u << 1,
  kIdempotencyToken = 1u << 2,
  kFlattened = 1u << 3,
  kXMLAttribute = 1u << 4,
  kStreaming = 1u << 5,
  kHostLabel = 1u << 6,
  kNoJSON = 1u << 7,       // json:"-"
  kIgnore = 1u << 8,
  kDeprecated = 1u << 9,
  kSuppressedJSONValue = 1u << 10,
  kMarshalAsBlob = 1u << 11,
  kHasMinLen = 1u << 12,
  kHasMinValue = 1u << 13,
  kPrivate = 1u << 14,  // never encoded, copied or printed
  kNoXML = 1u << 15,    // xml:"-"
};

struct FieldDesc {
  const char* name;
  const TypeDesc* type;
  size_t offset;
  Location location = Location::Body;
  const char* wire = nullptr;  // locationName; the field name when null
  uint32_t flags = 0;
  double min = 0;              // min length (as a count) or min value
  const char* timestamp_format = nullptr;
  const char* list_member = nullptr;  // locationNameList
  const char* map_key = nullptr;      // locationNameKey
  const char* map_value = nullptr;    // locationNameValue
  const char* enum_name = nullptr;
  const char* xml_uri = nullptr;
  const char* xml_prefix = nullptr;
  const char* query_name = nullptr;

  std::string_view WireName() const { return wire ? wire : name; }
  bool Has(FieldFlag f) const { return (flags & f) != 0; }
};

struct StructDesc {
  const char* name;
  const FieldDesc* fields = nullptr;
  size_t count = 0;
  std::shared_ptr<Record> (*make)() = nullptr;
  const char* payload = nullptr;  // member forming the whole body
  bool nopayload = false;
  bool has_check = false;
  bool exception = false;
  bool long_error = false;  // the error text adds the record's text form
  // Element name and namespace declaration of the record's own XML element,
  // used where the member holding it names none.
  const char* xml_name = nullptr;
  const char* xml_uri = nullptr;
  const char* xml_prefix = nullptr;

  const FieldDesc* Field(std::string_view n) const;
  const FieldDesc* PayloadField() const { return payload ? Field(payload) : nullptr; }
};

// The base of every generated record.
class Record : public request::Shape {
 public:
  virtual const StructDesc& Descriptor() const = 0;
  // The readable text form; both answer the same text.
  std::string String() const;
  std::string GoString() const { return String(); }
  // JSON bodies: the sensitive members of the record and of the records
  // inside it, at any depth, hold `mask` instead of their value.
  std::string MaskSensitive(std::string body, std::string_view mask) const override;
};

// The address of a field's slot in a record.
inline void* SlotOf(const Record& r, const FieldDesc& f) {
  return static_cast<char*>(const_cast<void*>(dynamic_cast<const void*>(&r))) + f.offset;
}
template <typename S>
S& SlotAs(const Record& r, const FieldDesc& f) {
  return *static_cast<S*>(SlotOf(r, f));
}

// Whether a slot holds a value (absent optional, null reference, null list).
bool Present(const TypeDesc& t, const void* slot);

// ---- slot operations of records, lists and maps -------------------------

// A new record of type R owned through the record base, so every record
// type shares one control block type; the virtual destructor reaches R's own.
template <typename R>
std::shared_ptr<Record> MakeRecord() {
  return std::shared_ptr<Record>(static_cast<Record*>(new R()));
}

// Operations of every record slot (Ref<R> and RecordRef).
extern const SlotOps kRecordOps;

// Operations of a list or map whose element storage is S.
template <typename S>
struct ListOps {
  static ListCore<S>& L(void* s) { return *static_cast<ListCore<S>*>(s); }
  static const ListCore<S>& L(const void* s) { return *static_cast<const ListCore<S>*>(s); }
  static constexpr SlotOps ops{
      [](const void* s) { return L(s).Present(); },
      [](void* s) { L(s).Reset(); },
      [](const TypeDesc&, void* s) {
        L(s).Reset();
        L(s).MakePresent();
      },
      nullptr,
      [](const void* s) -> size_t { return L(s).size(); },
      [](const void* s, size_t i) -> void* { return const_cast<S*>(&L(s).Storage()[i]); },
      [](void* s) -> void* {
        L(s).MakePresent();
        return &L(s).Storage().emplace_back();
      },
      nullptr, nullptr, nullptr};
};

template <typename S>
struct MapOps {
  static MapCore<S>& M(void* s) { return *static_cast<MapCore<S>*>(s); }
  static const MapCore<S>& M(const void* s) { return *static_cast<const MapCore<S>*>(s); }
  static constexpr SlotOps ops{
      [](const void* s) { return M(s).Present(); },
      [](void* s) { M(s).Reset(); },
      [](const TypeDesc&, void* s) {
        M(s).Reset();
        M(s).MakePresent();
      },
      nullptr,
      [](const void* s) -> size_t { return M(s).size(); },
      nullptr, nullptr,
      [](const void* s, std::vector<std::string>& out) {
        for (auto& [k, v] : M(s).Storage()) out.push_back(k);
      },
      [](const void* s, const std::string& k) -> void* {
        auto& m = M(s).Storage();
        auto it = m.find(k);
        return it == m.end() ? nullptr : const_cast<S*>(&it->second);
      },
      [](void* s, const std::string& k) -> void* {
        M(s).MakePresent();
        return &M(s).Storage().try_emplace(k).first->second;
      }};
};

// The shared operations of lists and maps whose elements are records or
// scalars, by element kind (not List or Map: nested containers use
// ListOps/MapOps of their own storage).
extern const SlotOps kListOps[11];
extern const SlotOps kMapOps[11];
constexpr const SlotOps* ListOpsOf(Kind elem) { return &kListOps[static_cast<size_t>(elem)]; }
constexpr const SlotOps* MapOpsOf(Kind elem) { return &kMapOps[static_cast<size_t>(elem)]; }

}  // namespace kez::protocol::shape
