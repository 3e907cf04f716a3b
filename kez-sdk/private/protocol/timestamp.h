// The wire forms of points in time: "iso8601", "rfc822" and "unixTimestamp".
// Pure functions; safe from any thread. An unknown format name is a
// programming error and throws std::logic_error.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/result/result.h"

namespace kez::protocol {

using TimePoint = std::chrono::system_clock::time_point;

inline constexpr char kISO8601TimeFormatName[] = "iso8601";
inline constexpr char kRFC822TimeFormatName[] = "rfc822";
inline constexpr char kUnixTimeFormatName[] = "unixTimestamp";

// Writes the instant in UTC, truncated to whole milliseconds.
std::string FormatTime(std::string_view format_name, TimePoint t);

// Reads the text by the format's layouts, first match wins; when none matches
// the error lists every layout tried with its reason.
base::Result<TimePoint> ParseTime(std::string_view format_name, std::string_view text);

// An RFC 3339 date-time: a zone ("Z" or a numeric offset) is required,
// fractional seconds are accepted.
base::Result<TimePoint> ParseRFC3339(std::string_view text);

}  // namespace kez::protocol
