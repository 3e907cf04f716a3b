// Reflective utilities over the service clients' records: readable text form,
// deep copy, deep equality, reading values by a JMESPath expression and
// writing a value by a dotted path. Values read from a record view it: they
// are valid while the record lives and is not changed. Stateless; callers
// own the records they pass.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result/result.h"
#include "kez-sdk/internal/jmespath/value.h"
#include "kez-sdk/private/protocol/shape/copy.h"
#include "kez-sdk/private/protocol/shape/descriptor.h"
#include "kez-sdk/private/protocol/shape/text_form.h"

namespace kez::kezutil {

using Value = internal::jmespath::Value;
using protocol::shape::CopyOf;
using protocol::shape::DeepEqual;
using protocol::shape::Prettify;
using protocol::shape::Record;

// A dynamic view of a record: an object whose members are its present fields.
Value RecordValue(const Record& r);
// The value held in a slot; null when absent.
Value SlotValue(const protocol::shape::TypeDesc& t, const void* slot);

// Deep equality of dynamic values (an integer never equals a double).
bool DeepEqual(const Value& a, const Value& b);
bool DeepEqual(const std::vector<Value>& a, const std::vector<Value>& b);

// The values the expression yields on the record: none for a null result or
// an empty map, the elements of a list, else the one result.
base::Result<std::vector<Value>> ValuesAtPath(const Record& r, std::string_view expression);

// Stores v at every place the dotted path names (alternatives joined by
// "||", the first that finds a place wins; field names matched without
// regard to case; missing records on the way are created; name[i] and
// name[] index lists). A null v makes the final field absent. A value of a
// kind the place cannot hold is a programming error (std::logic_error).
void SetValueAtPath(Record& r, std::string_view path, const Value& v);

}  // namespace kez::kezutil
