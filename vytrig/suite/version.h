// Comparison of dotted version texts ("1.10.0" is newer than "1.9.0").
// Stateless; safe from any thread.
#pragma once

#include <string_view>

namespace vytrig::suite {

// True when `a` is not newer than `b`: dots at both ends are dropped, the
// texts split at ".", the shorter padded with "0", and the leading integer of
// each item compared from the first; equal versions give true.
bool CompareVersionString(std::string_view a, std::string_view b);

}  // namespace vytrig::suite
