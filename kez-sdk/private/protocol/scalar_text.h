// Text forms of scalar members shared by the encodings that carry numbers
// and booleans as text: REST headers and query strings, query forms and XML
// bodies. Pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result/result.h"
#include "kez-sdk/private/protocol/shape/descriptor.h"

namespace kez::protocol {

// "NaN", "Infinity", "-Infinity", else plain decimal notation (never an
// exponent) with the fewest digits that read back to the same value; with
// single_precision, to the same 32-bit value.
std::string FormatFloat(double v, bool single_precision = false);

// "1", "t", "T", "TRUE", "true", "True" and their false counterparts.
base::Result<bool> ParseBool(std::string_view text);
// Decimal digits with an optional sign; nothing else, and within 64 bits.
base::Result<int64_t> ParseInt(std::string_view text);
// "NaN", "Infinity" and "-Infinity" in any case, else a decimal number with
// an optional sign and exponent.
base::Result<double> ParseFloat(std::string_view text);

// The text of a present scalar member as query forms and XML bodies write
// it: text as is, bytes in base64, booleans, decimal numbers, and points in
// time by the member's format (default "iso8601"). JSON values and streams
// have none: the error names the parameter.
base::Result<std::string> ScalarText(const shape::TypeDesc& t, const void* slot, const shape::FieldDesc* tags,
                                     std::string_view param);

// Sets a text, blob (base64), boolean, integer, double or point in time
// (read by `time_format`) slot from its text form; any other kind answers
// nullopt and is left to the caller.
std::optional<base::Status> ParseScalarInto(const shape::TypeDesc& t, void* slot, std::string_view text,
                                            const char* time_format);

}  // namespace kez::protocol
