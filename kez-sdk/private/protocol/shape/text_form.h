// The readable multi-line text form of records (String, GoString, logs and
// error texts) and the scalar text forms it is made of. Pure functions over
// the record descriptions; safe from any thread for records not being changed.
#pragma once

#include <string>
#include <string_view>

#include "kez-sdk/private/protocol/shape/descriptor.h"

namespace kez::protocol::shape {

std::string Prettify(const Record& r);
// A slot of the given type at the indentation (the text of a value alone).
void PrettifySlot(const TypeDesc& t, const void* slot, int indent, std::string& out);

// The shortest digits that read back the same value; exponent form (1e+06,
// 1.5e-05) below 1e-4 and from 1e6 on.
std::string FormatFloatShort(double v);
// "2023-04-01 10:20:30.5 +0000 UTC".
std::string FormatTimeText(TimePoint t);

}  // namespace kez::protocol::shape
