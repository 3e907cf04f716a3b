#include "kez-sdk/private/protocol/shape/reset.h"

namespace kez::protocol::shape {

void Reset(const TypeDesc& t, void* slot) {
  switch (t.kind) {
    case Kind::Structure:
    case Kind::List:
    case Kind::Map: t.ops->reset(slot); return;
    case Kind::String: static_cast<StringSlot*>(slot)->reset(); return;
    case Kind::Integer: static_cast<IntegerSlot*>(slot)->reset(); return;
    case Kind::Double: static_cast<DoubleSlot*>(slot)->reset(); return;
    case Kind::Boolean: static_cast<BooleanSlot*>(slot)->reset(); return;
    case Kind::Blob: static_cast<BlobSlot*>(slot)->reset(); return;
    case Kind::Timestamp: static_cast<TimestampSlot*>(slot)->reset(); return;
    case Kind::JSONValue: static_cast<JSONValueSlot*>(slot)->reset(); return;
    case Kind::Stream: static_cast<StreamSlot*>(slot)->reset(); return;
  }
}

}  // namespace kez::protocol::shape
