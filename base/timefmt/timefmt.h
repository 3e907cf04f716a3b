// Time points as wall-clock text, local or in UTC.
#pragma once

#include <chrono>
#include <string>

namespace base::timefmt {

// The time point in the local time zone, formatted by strftime's `format`
// (whole seconds; the result is cut at 63 characters).
std::string FormatLocal(std::chrono::system_clock::time_point t, const char* format);

// The same in UTC, whatever the local time zone.
std::string FormatUTC(std::chrono::system_clock::time_point t, const char* format);

}  // namespace base::timefmt
