// The SDK's wall clock, replaceable in tests so that time-dependent steps
// (request age, credential expiry) run without waiting. Now() may be called
// from any thread; replacing the clock is for test set-up only.
#pragma once

#include <chrono>
#include <functional>
#include <utility>

namespace kez::platform {

using WallTime = std::chrono::system_clock::time_point;

WallTime Now();

// Installs fn as the clock until the returned guard is destroyed.
class ScopedClock {
 public:
  explicit ScopedClock(std::function<WallTime()> fn);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  std::function<WallTime()> previous_;
};

}  // namespace kez::platform
