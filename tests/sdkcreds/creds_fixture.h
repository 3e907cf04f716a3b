// Shared pieces of the credential-provider tests: a logger that keeps its
// lines, a configuration for loopback stand-ins whose retry waits return at
// once, a settable clock, and the environment the providers read, cleared
// before each test and restored after it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/testing/scoped_env.h"
#include "kez-sdk/kez/config.h"
#include "kez-sdk/kez/defaults/defaults.h"
#include "base/clock/clock.h"
#include "kez-sdk/kez/platform/clock.h"
#include "kez-sdk/private/protocol/timestamp.h"

namespace sdkcreds {

using namespace std::chrono_literals;

inline const char* const kProviderVars[] = {
    "KEZ_KUVO_METADATA_DISABLED",         "KEZ_CONTAINER_CREDENTIALS_FULL_URI",
    "KEZ_CONTAINER_CREDENTIALS_RELATIVE_URI", "KEZ_CONTAINER_AUTHORIZATION_TOKEN",
    "KEZ_KUVO_METADATA_SERVICE_ENDPOINT", "KEZ_KUVO_METADATA_SERVICE_ENDPOINT_MODE",
};

class CapturedLog {
 public:
  kez::LoggerPtr Logger() {
    return std::make_shared<kez::LoggerFunc>([this](const std::string& l) {
      std::lock_guard<std::mutex> g(mu_);
      lines_.push_back(l);
    });
  }
  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> g(mu_);
    return lines_;
  }
  // Lines holding the text anywhere.
  int Count(const std::string& text) const {
    std::lock_guard<std::mutex> g(mu_);
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [&](const std::string& l) { return l.find(text) != std::string::npos; }));
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
};

// A fake clock the test moves by hand, installed as the default while it lives.
class ManualClock : public base::clock::FakeClock {
 private:
  base::clock::ScopedDefault guard_{*this};
};

class CredsTest : public ::testing::Test {
 protected:
  // The SDK defaults with the captured logger and no retry waits.
  kez::Config LoopbackConfig() {
    kez::Config cfg = kez::defaults::Config();
    cfg.WithLogger(log.Logger()).WithSleepDelay([](std::chrono::nanoseconds) {});
    return cfg;
  }

  base::testing::ScopedEnv env_{kProviderVars};
  CapturedLog log;
};

// RFC 3339 text of a point in time, in UTC.
inline std::string RFC3339(kez::platform::WallTime t) { return kez::protocol::FormatTime("iso8601", t); }

}  // namespace sdkcreds
