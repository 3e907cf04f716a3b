// Slots made absent again, by their type description: for readers that
// refill a slot or take back what they stored. Stateless; the slot's record
// is used by one thread at a time.
#pragma once

#include "kez-sdk/private/protocol/shape/descriptor.h"

namespace kez::protocol::shape {

void Reset(const TypeDesc& t, void* slot);

}  // namespace kez::protocol::shape
