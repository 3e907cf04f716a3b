#include "kez-sdk/kez/client/default_retryer.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "kez-sdk/internal/sdkrand/sdkrand.h"

namespace kez::client {
namespace {

using std::chrono::nanoseconds;

nanoseconds Jitter(nanoseconds d) {
  return d + nanoseconds(internal::sdkrand::SeededRand().Int63n(d.count()));
}

nanoseconds Or(nanoseconds v, nanoseconds dflt) { return v.count() == 0 ? dflt : v; }

}  // namespace

bool DefaultRetryer::ShouldRetry(request::Request& r) {
  if (NumMaxRetries == 0) return false;
  if (r.Retryable.has_value()) return *r.Retryable;
  return r.IsErrorRetryable() || r.IsErrorThrottle();
}

nanoseconds DefaultRetryer::RetryRules(request::Request& r) {
  if (NumMaxRetries == 0) return nanoseconds(0);
  const bool throttled = r.IsErrorThrottle();
  const nanoseconds base = throttled ? Or(MinThrottleDelay, std::chrono::milliseconds(500))
                                     : Or(MinRetryDelay, std::chrono::milliseconds(30));
  const nanoseconds cap = throttled ? Or(MaxThrottleDelay, std::chrono::seconds(300))
                                    : Or(MaxRetryDelay, std::chrono::seconds(300));
  nanoseconds extra{0};
  if (throttled) {
    if (auto [d, ok] = GetRetryAfterDelay(r); ok) extra = d;
  }
  const int n = r.RetryCount;
  const int bits = static_cast<int>(std::log2(static_cast<double>(base.count()))) + 1;
  nanoseconds delay;
  if (bits < 63 - n) {
    delay = (int64_t{1} << n) * Jitter(base);
    if (delay > cap) delay = Jitter(cap / 2);
  } else {
    delay = Jitter(cap / 2);
  }
  if (extra > nanoseconds::max() - delay) return nanoseconds::max();
  return delay + extra;
}

std::pair<std::chrono::nanoseconds, bool> GetRetryAfterDelay(const request::Request& r) {
  const auto& resp = r.HTTPResponse;
  if (!resp || (resp->StatusCode != 429 && resp->StatusCode != 503)) return {nanoseconds(0), false};
  std::string v = resp->Headers.Get("Retry-After");
  if (!v.empty() && v[0] == '+') v.erase(0, 1);
  int64_t secs = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), secs);
  if (v.empty() || ec != std::errc() || end != v.data() + v.size()) return {nanoseconds(0), false};
  // Seconds that do not fit a duration would overflow; treat them as absent.
  constexpr int64_t kMaxSecs = std::numeric_limits<int64_t>::max() / 1'000'000'000;
  if (secs > kMaxSecs || secs < -kMaxSecs) return {nanoseconds(0), false};
  return {std::chrono::seconds(secs), true};
}

}  // namespace kez::client
