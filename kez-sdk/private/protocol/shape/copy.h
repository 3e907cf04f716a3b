// Deep copy and deep equality of records through their descriptions. An
// absent list or map stays absent and an empty one stays present; streams
// are shared, never copied. Pure; safe for records not being changed.
#pragma once

#include <memory>

#include "kez-sdk/private/protocol/shape/descriptor.h"

namespace kez::protocol::shape {

// A new record of the same type holding deep copies of the visible fields.
std::shared_ptr<Record> CopyOf(const Record& src);
template <typename R>
std::shared_ptr<R> CopyOf(const R& src) {
  return std::static_pointer_cast<R>(CopyOf(static_cast<const Record&>(src)));
}
// Deep-copies the source slot into the destination slot of the same type.
void CopySlot(const TypeDesc& t, void* dst, const void* src);

// Structural equality: same record type, every field equal (absent equals
// only absent; an absent list differs from an empty one; NaN differs from
// itself).
bool DeepEqual(const Record& a, const Record& b);
bool SlotEqual(const TypeDesc& t, const void* a, const void* b);

}  // namespace kez::protocol::shape
