#include "base/timefmt/timefmt.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

namespace {

TEST(FormatLocal, UsesTheLocalZoneAndTheFormat) {
  const char* old = getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "UTC-2", 1);  // two hours east of UTC
  tzset();
  auto t = std::chrono::system_clock::time_point(std::chrono::seconds(1680344430));  // 2023-04-01 10:20:30 UTC
  EXPECT_EQ(base::timefmt::FormatLocal(t, "%Y-%m-%d %H:%M:%S"), "2023-04-01 12:20:30");
  EXPECT_EQ(base::timefmt::FormatLocal(t, "%Y%m%dT%H%M%S"), "20230401T122030");
  EXPECT_EQ(base::timefmt::FormatLocal(t, ""), "");
  // The header time stamp of a suite command is UTC whatever the zone.
  EXPECT_EQ(base::timefmt::FormatUTC(t, "%Y-%m-%dT%H:%M:%SZ"), "2023-04-01T10:20:30Z");
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace
