#include "kez-sdk/internal/sdkrand/sdkrand.h"

#include <chrono>

namespace kez::internal::sdkrand {

void LockedRand::Seed(uint64_t seed) {
  std::lock_guard<std::mutex> g(lk_);
  src_.seed(seed);
}

int64_t LockedRand::Int63n(int64_t n) {
  std::uniform_int_distribution<int64_t> dist(0, n - 1);
  std::lock_guard<std::mutex> g(lk_);
  return dist(src_);
}

double LockedRand::Float64() {
  constexpr int64_t kSteps = int64_t{1} << 53;
  return static_cast<double>(Int63n(kSteps)) / static_cast<double>(kSteps);
}

LockedRand& SeededRand() {
  static LockedRand r(static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count()));
  return r;
}

}  // namespace kez::internal::sdkrand
