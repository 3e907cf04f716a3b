// The SDK's wall clock: the system's one clock (base/clock), so that a test
// installing a fake clock there moves request ages and credential expiry
// without waiting. Now() may be called from any thread.
#pragma once

#include "base/clock/clock.h"

namespace kez::platform {

using WallTime = base::clock::WallTime;

inline WallTime Now() { return base::clock::Default().Now(); }

}  // namespace kez::platform
