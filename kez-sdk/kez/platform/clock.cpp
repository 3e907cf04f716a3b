#include "kez-sdk/kez/platform/clock.h"

#include <mutex>

namespace kez::platform {
namespace {
std::mutex g_mu;
std::function<WallTime()> g_clock;
}  // namespace

WallTime Now() {
  std::lock_guard<std::mutex> g(g_mu);
  return g_clock ? g_clock() : std::chrono::system_clock::now();
}

ScopedClock::ScopedClock(std::function<WallTime()> fn) {
  std::lock_guard<std::mutex> g(g_mu);
  previous_ = std::exchange(g_clock, std::move(fn));
}

ScopedClock::~ScopedClock() {
  std::lock_guard<std::mutex> g(g_mu);
  g_clock = std::move(previous_);
}

}  // namespace kez::platform
