// The default retry policy: exponential back-off with jitter drawn from the
// shared seeded source, longer bases for throttling, and the Retry-After
// header of 429 and 503 answers. A plain value without state: all retry
// state lives in the request, so one policy serves any number of threads.
#pragma once

#include <chrono>
#include <utility>

#include "kez-sdk/kez/request/request.h"

namespace kez::client {

class DefaultRetryer final : public request::Retryer {
 public:
  int NumMaxRetries = 0;
  // Zero takes the default: 30 ms, 500 ms, 300 s, 300 s.
  std::chrono::nanoseconds MinRetryDelay{0};
  std::chrono::nanoseconds MinThrottleDelay{0};
  std::chrono::nanoseconds MaxRetryDelay{0};
  std::chrono::nanoseconds MaxThrottleDelay{0};

  int MaxRetries() const override { return NumMaxRetries; }
  std::chrono::nanoseconds RetryRules(request::Request& r) override;
  bool ShouldRetry(request::Request& r) override;
};

// The Retry-After delay of a 429 or 503 answer carrying a decimal integer.
std::pair<std::chrono::nanoseconds, bool> GetRetryAfterDelay(const request::Request& r);

}  // namespace kez::client
