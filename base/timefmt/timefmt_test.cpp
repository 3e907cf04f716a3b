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

TEST(FormatDuration, ShortTextForm) {
  using std::chrono::nanoseconds;
  struct Case {
    int64_t ns;
    const char* text;
  };
  const Case cases[] = {
      {0, "0s"},
      {1, "1ns"},
      {999, "999ns"},
      {1500, "1.5\u00b5s"},
      {500000000, "500ms"},
      {1234567, "1.234567ms"},
      {1000000000, "1s"},
      {2500000000, "2.5s"},
      {90000000000, "1m30s"},
      {3600000000000, "1h0m0s"},
      {3723000000001, "1h2m3.000000001s"},
      {-1500000000, "-1.5s"},
      {INT64_MIN, "-2562047h47m16.854775808s"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::timefmt::FormatDuration(nanoseconds(c.ns)), c.text) << c.ns;
}

}  // namespace
