#include "kez-sdk/private/protocol/timestamp.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kez::protocol {
namespace {

using namespace std::chrono;

TimePoint At(int64_t ms) { return TimePoint{} + milliseconds(ms); }

TEST(FormatTime, Table) {
  struct Case {
    TimePoint t;
    std::string iso, rfc, unix;
  };
  const Case cases[] = {
      {At(1500), "1970-01-01T00:00:01.5Z", "Thu, 01 Jan 1970 00:00:01 GMT", "1.5"},
      {At(1120), "1970-01-01T00:00:01.12Z", "Thu, 01 Jan 1970 00:00:01 GMT", "1.12"},
      {At(0), "1970-01-01T00:00:00Z", "Thu, 01 Jan 1970 00:00:00 GMT", "0"},
      {At(1706745599000), "2024-01-31T23:59:59Z", "Wed, 31 Jan 2024 23:59:59 GMT", "1706745599"},
      {At(1706745599001), "2024-01-31T23:59:59.001Z", "Wed, 31 Jan 2024 23:59:59 GMT", "1706745599.001"},
      // Sub-millisecond parts are dropped, not rounded.
      {At(1706745599999) + microseconds(999), "2024-01-31T23:59:59.999Z", "Wed, 31 Jan 2024 23:59:59 GMT",
       "1706745599.999"},
      {At(-1500), "1969-12-31T23:59:58.5Z", "Wed, 31 Dec 1969 23:59:58 GMT", "-1.5"},
      {At(951782400000), "2000-02-29T00:00:00Z", "Tue, 29 Feb 2000 00:00:00 GMT", "951782400"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatTime("iso8601", c.t), c.iso);
    EXPECT_EQ(FormatTime("rfc822", c.t), c.rfc);
    EXPECT_EQ(FormatTime("unixTimestamp", c.t), c.unix);
  }
}

TEST(ParseTime, Accepted) {
  struct Case {
    const char* format;
    std::string text;
    TimePoint want;
  };
  const TimePoint base = At(1706745599000);  // 2024-01-31T23:59:59Z
  const Case cases[] = {
      {"iso8601", "2024-01-31T23:59:59Z", base},
      {"iso8601", "2024-01-31T23:59:59", base},
      {"iso8601", "2024-01-31T23:59:59.5Z", base + 500ms},
      {"iso8601", "2024-01-31T23:59:59,25Z", base + 250ms},
      {"iso8601", "2024-01-31T23:59:59.1234567891234Z", base + nanoseconds(123456789)},
      {"iso8601", "2024-02-01T01:59:59+02:00", base},
      {"iso8601", "2024-01-31T20:29:59-03:30", base},
      {"rfc822", "Wed, 31 Jan 2024 23:59:59 GMT", base},
      {"rfc822", "Mon, 31 Jan 2024 23:59:59 GMT", base},  // weekday is not checked
      {"rfc822", "Thu, 1 Feb 2024 00:00:00 GMT", base + 1s},
      {"rfc822", "Thu,  1 Feb 2024 00:00:00 GMT", base + 1s},
      {"rfc822", "Thu,  1 Feb 24 00:00:00 GMT", base + 1s},
      {"rfc822", "Thu, 01 Jan 70 00:00:00 GMT", At(0)},
      {"rfc822", "Thursday, 01-Feb-24 00:00:00 UTC", base + 1s},
      {"rfc822", "Sunday, 31-Dec-69 23:59:59 XYZ", At(-1000)},
      {"rfc822", "Thu Feb  1 00:00:00 2024", base + 1s},
      {"unixTimestamp", "1706745599", base},
      {"unixTimestamp", "1.5", At(1500)},
      {"unixTimestamp", "1.2346", At(1235)},
      {"unixTimestamp", "1.2345", At(1234)},
      {"unixTimestamp", "-1.5", At(-1500)},
      {"unixTimestamp", "1e3", At(1000000)},
  };
  for (const auto& c : cases) {
    auto t = ParseTime(c.format, c.text);
    ASSERT_TRUE(t) << c.format << " " << c.text << ": " << t.error().What();
    EXPECT_EQ(*t, c.want) << c.format << " " << c.text;
  }
}

TEST(ParseTime, Rejected) {
  struct Case {
    const char* format;
    std::string text;
    std::string want_prefix;
  };
  const Case cases[] = {
      {"iso8601", "2024-01-31 23:59:59Z", "unable to parse time string, parse errors:\n * \"2006-01-02T15:04:05.999999999Z\": "},
      {"iso8601", "2024-02-30T00:00:00Z", "unable to parse time string, parse errors:\n * "},
      {"iso8601", "2024-01-31T24:00:00Z", "unable to parse time string, parse errors:\n * "},
      {"rfc822", "31 Jan 2024", "unable to parse time string, parse errors:\n * \"Mon, 2 Jan 2006 15:04:05 GMT\": "},
      {"rfc822", "Wed, 31 Jan 2024 23:59:59 CET", "unable to parse time string, parse errors:\n * "},
      {"unixTimestamp", "12abc", "not a number: \"12abc\""},
      {"unixTimestamp", "", "not a number: \"\""},
      {"unixTimestamp", "1e300", "time out of range: \"1e300\""},
  };
  for (const auto& c : cases) {
    auto t = ParseTime(c.format, c.text);
    ASSERT_FALSE(t) << c.format << " " << c.text;
    EXPECT_EQ(t.error().What().rfind(c.want_prefix, 0), 0u) << t.error().What();
  }
  // Every layout tried is listed, in order.
  auto err = ParseTime("iso8601", "nope").error().What();
  for (const char* layout : {"\"2006-01-02T15:04:05.999999999Z\"", "\"2006-01-02T15:04:05.999999999\"",
                             "\"2006-01-02T15:04:05.999999999Z07:00\"", "\"2006-01-02T15:04:05Z07:00\""}) {
    EXPECT_NE(err.find(std::string("\n * ") + layout + ": "), std::string::npos) << err;
  }
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 4);
  const std::string rfc_err = ParseTime("rfc822", "nope").error().What();
  EXPECT_EQ(std::count(rfc_err.begin(), rfc_err.end(), '\n'), 5);
}

TEST(Timestamps, RoundTrip) {
  for (int64_t ms : {0LL, 1500LL, 1706745599123LL, -86400001LL}) {
    for (const char* f : {"iso8601", "unixTimestamp"}) {
      auto t = ParseTime(f, FormatTime(f, At(ms)));
      ASSERT_TRUE(t) << f << " " << ms;
      EXPECT_EQ(*t, At(ms)) << f << " " << ms;
    }
  }
}

TEST(Timestamps, UnknownFormatNameIsAProgrammingError) {
  try {
    FormatTime("iso", At(0));
    FAIL() << "no exception";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "unknown timestamp format name, iso");
  }
  EXPECT_THROW((void)ParseTime("rfc1123", "x"), std::logic_error);
}

TEST(ParseRFC3339, ZoneRequiredFractionAccepted) {
  const TimePoint base = At(1706745599000);  // 2024-01-31T23:59:59Z
  struct Case {
    std::string text;
    bool ok;
    TimePoint want;
  };
  const Case cases[] = {
      {"2024-01-31T23:59:59Z", true, base},
      {"2024-01-31T23:59:59.25Z", true, base + 250ms},
      {"2024-02-01T01:59:59+02:00", true, base},
      {"2024-01-31T23:59:59", false, {}},
      {"2024-01-31 23:59:59Z", false, {}},
      {"", false, {}},
      // Past the clock's span: held at its ends, not wrapped round.
      {"3000-01-01T00:00:00Z", true, TimePoint::max()},
      {"1000-01-01T00:00:00Z", true, TimePoint::min()},
  };
  for (const auto& c : cases) {
    auto t = ParseRFC3339(c.text);
    ASSERT_EQ(t.has_value(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(*t, c.want) << c.text;
    }
  }
}

}  // namespace
}  // namespace kez::protocol
