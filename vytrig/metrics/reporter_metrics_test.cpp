#include "vytrig/metrics/reporter_metrics.h"

#include <gtest/gtest.h>

#include "vytrig/metrics/dimensions.h"

namespace vytrig::metrics {
namespace {

class Recorder : public NoOpMetrics {
 public:
  void CollectMetric(MetricPtr m) override { collected.push_back(std::move(m)); }
  void AddDimension(const Dimension& d, Value v) override { header[d] = std::move(v); }
  bool IsAPIAccessible() override { return false; }
  std::vector<MetricPtr> collected;
  DimensionMap header;
};

TEST(ReporterMetricsTest, RecordsBecomeMetricsWithTheVocabularysKinds) {
  auto rec = std::make_shared<Recorder>();
  auto reporter = NewReporterMetrics(rec);

  junitreporter::types::Metric status{"testcase_status", junitreporter::types::MetricType::Count, 1, {}};
  status.Dimensions["suiteId"] = "Zlk";
  status.Dimensions["isSuccess"] = true;
  status.Dimensions["timeout"] = 30;           // whole number for a float64 dimension
  status.Dimensions["devicePoolSize"] = 2;     // int, not int64
  status.Dimensions["isTestcase"] = "yes";     // does not fit: keeps its own kind
  status.Dimensions["customCount"] = 7;        // outside the vocabulary
  status.Dimensions["customRatio"] = 0.5;
  reporter->CollectMetric(status);
  reporter->CollectMetric({"product_status", junitreporter::types::MetricType::Ping, 0, {}});
  reporter->AddDimension("productVersion", "202210.00");

  ASSERT_EQ(rec->collected.size(), 2u);
  const auto& m = rec->collected[0];
  EXPECT_EQ(m->Type(), "COUNT");
  EXPECT_EQ(m->GetValue(), Value(Int{1}));
  DimensionMap want{
      {SUITE_ID_DIMENSION_NAME, std::string("Zlk")},
      {IS_SUCCESS_DIMENSION_NAME, true},
      {TIMEOUT_DIMENSION_NAME, 30.0},
      {DEVICE_POOL_SIZE_DIMENSION_NAME, Int{2}},
      {Dim("isTestcase", Kind::String), std::string("yes")},
      {Dim("customCount", Kind::Int), Int{7}},
      {Dim("customRatio", Kind::Float64), 0.5},
  };
  EXPECT_EQ(m->Dimensions(), want);
  EXPECT_EQ(rec->collected[1]->Type(), "PING");
  EXPECT_EQ(rec->collected[1]->ToJson()["value"], nullptr);
  EXPECT_EQ(rec->header, (DimensionMap{{PRODUCT_VERSION_DIMENSION_NAME, std::string("202210.00")}}));
  EXPECT_FALSE(reporter->IsAPIAccessible());
}

TEST(ReporterMetricsTest, KindsOfTheVocabulary) {
  EXPECT_EQ(KindOfDimension("num_cpus"), Kind::Int);
  EXPECT_EQ(KindOfDimension("lastUpdatedTimestampUnixMillisecond"), Kind::Int64);
  EXPECT_EQ(KindOfDimension("timeoutMultiplier"), Kind::Float64);
  EXPECT_EQ(KindOfDimension("userWillUpdate"), Kind::Bool);
  EXPECT_EQ(KindOfDimension("ui_frontend_execution_id"), Kind::String);
  EXPECT_EQ(KindOfDimension("NUM_CPUS"), std::nullopt);
}

}  // namespace
}  // namespace vytrig::metrics
