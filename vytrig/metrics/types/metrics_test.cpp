#include "vytrig/metrics/types/metrics.h"

#include <gtest/gtest.h>

namespace vytrig::metrics {
namespace {

TEST(MetricsTest, JsonOfEachKind) {
  auto ping = NewPingMetric("vyt_start");
  EXPECT_EQ(ping->ToJson().dump(), R"({"name":"vyt_start","type":"PING","value":null,"dimensions":{}})");
  auto count = NewCountMetric("c", 1, DimensionMap{{Dim("suiteId", Kind::String), std::string("Zlk")}});
  count->Increment();
  count->Increment();
  EXPECT_EQ(count->ToJson().dump(), R"({"name":"c","type":"COUNT","value":3,"dimensions":{"suiteId":"Zlk"}})");
  auto timer = NewTimerMetric("t");
  EXPECT_EQ(timer->ToJson()["value"], 0);
  timer->EndTimer();
  EXPECT_TRUE(timer->ToJson()["value"].is_number_float());
  ping->SetValue(Int{4});
  ping->SetType("COUNT");
  EXPECT_EQ(ping->ToJson()["value"], nullptr);
  EXPECT_EQ(ping->Type(), "PING");
  EXPECT_EQ(NewPingMetric("")->Name(), "unknown");
}

TEST(MetricsTest, CastCoercesToTheDeclaredKind) {
  struct Case {
    const char* name;
    Dimension d;
    Value in;
    bool ok;
    Value want;
  };
  const Case cases[] = {
      {"text for int", Dim("num_cpus", Kind::Int), std::string("8"), false, Int{0}},
      {"int for int64", Dim("x", Kind::Int64), Int{5}, false, int64_t{0}},
      {"matching int64", Dim("x", Kind::Int64), int64_t{5}, true, int64_t{5}},
      {"bool", Dim("b", Kind::Bool), 1.0, false, false},
      {"unknown kind", Dimension{"u", 99}, std::string("v"), false, std::monostate{}},
      {"string", Dim("s", Kind::String), std::string("v"), true, std::string("v")},
  };
  for (const auto& c : cases) {
    Value v = c.in;
    EXPECT_EQ(Cast(c.d, v), c.ok) << c.name;
    EXPECT_EQ(v, c.want) << c.name;
  }
}

TEST(MetricsTest, SameNameDifferentKindsWritesOneMember) {
  DimensionMap m{{Dim("a", Kind::String), std::string("x")}, {Dim("a", Kind::Int), Int{1}}};
  EXPECT_EQ(DimensionsJson(m).size(), 1u);
}

TEST(MetricsTest, NoOpClientAnswers) {
  NoOpMetrics m;
  EXPECT_TRUE(m.IsAPIAccessible());
  EXPECT_TRUE(m.SendMetrics());
  EXPECT_FALSE(m.Dimensions().has_value());
  EXPECT_EQ(m.DumpMetrics(), "");
}

}  // namespace
}  // namespace vytrig::metrics
