// The process-wide pseudo-random source for retry and lifetime jitter: seeded from the
// clock at start, every draw and re-seed under its mutex, so any number of
// requests may draw at once. Tests re-seed it to make delays repeatable.
#pragma once

#include <cstdint>
#include <mutex>
#include <random>

namespace kez::internal::sdkrand {

class LockedRand {
 public:
  explicit LockedRand(uint64_t seed) : src_(seed) {}
  void Seed(uint64_t seed);
  // A uniform draw in [0, n); n must be above 0.
  int64_t Int63n(int64_t n);
  // A uniform draw in [0, 1), in steps of 2^-53.
  double Float64();

 private:
  std::mutex lk_;
  std::mt19937_64 src_;
};

// The shared generator.
LockedRand& SeededRand();

}  // namespace kez::internal::sdkrand
