// Time points as wall-clock text, local or in UTC, and durations in the
// short text form the system prints ("0s", "500ms", "1m30s", "2h0m0s").
// Stateless; safe from any thread.
#pragma once

#include <chrono>
#include <string>

namespace base::timefmt {

// The time point in the local time zone, formatted by strftime's `format`
// (whole seconds; the result is cut at 63 characters).
std::string FormatLocal(std::chrono::system_clock::time_point t, const char* format);

// The same in UTC, whatever the local time zone.
std::string FormatUTC(std::chrono::system_clock::time_point t, const char* format);

// Hours, minutes and seconds with the seconds' fraction ("1h2m3.5s") from
// one second up; below it one unit, "ns", "µs" or "ms", with a fraction
// ("1.5µs"); "0s" for zero. Trailing zeros of a fraction are left out.
std::string FormatDuration(std::chrono::nanoseconds d);

}  // namespace base::timefmt
