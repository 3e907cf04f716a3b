// The two JSON body readers behind UnmarshalJSON, for the package and its
// tests: a single pass over the parser's events that stores values while
// they are read, and the document reader that answers every body exactly
// (errors included). Stateless; records are used by one thread at a time.
#pragma once

#include <string>
#include <string_view>

#include "base/result/result.h"
#include "kez-sdk/private/protocol/shape/descriptor.h"

namespace kez::protocol::jsonutil::detail {

// Documents nested deeper than this are refused, so that no recursive step
// (copies, text forms) meets unbounded depth.
inline constexpr size_t kMaxDepth = 1000;

// Reads the body (no leading white space) into the record from the parser's
// events. True when the record now holds exactly what the document reader
// would store. False, with the record as it was, for anything whose outcome
// only the document reader gives exactly: a parse error, nesting past
// kMaxDepth, a value of the wrong type, a key that appears twice or matches
// two members, a member already set.
bool DecodeEvents(shape::Record& r, std::string_view body, bool fold);

// Parses the whole body, then reads it into the record member by member.
base::Status DecodeTree(shape::Record& r, std::string_view body, bool fold);

// Scalar slots shared by both readers. A text goes into String, Blob,
// Timestamp, JSONValue and Double slots (NaN and the infinities); a number
// into Integer, Double and Timestamp slots (seconds, millisecond precision).
bool TakesText(shape::Kind k);
base::Status TextInto(const shape::TypeDesc& t, void* slot, const shape::FieldDesc* tags, const std::string& s);
bool TakesNumber(shape::Kind k);
// False when the number is out of the slot's range; the slot is unchanged.
bool NumberInto(const shape::TypeDesc& t, void* slot, double d);

}  // namespace kez::protocol::jsonutil::detail
