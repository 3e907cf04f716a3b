// What recording a metric costs its caller, and what uploading a batch of
// 1,000 metrics to a loopback stand-in of the metrics service costs.
#include <fcntl.h>

#include <benchmark/benchmark.h>

#include "kez-sdk/kez/credentials/static_provider.h"
#include "kez-sdk/kez/transport/curl_client.h"
#include "tests/support/servicestandins/metrics_service.h"
#include "vytrig/common/credentials/v2_provider.h"
#include "vytrig/metrics/dimensions.h"
#include "vytrig/metrics/types/metric_client.h"

namespace vytrig::metrics {
namespace {

using namespace std::chrono_literals;

MetricClientPtr NewBenchClient(const std::string& url, logger::LoggerPtr logger, MetricClientOptions options = {}) {
  auto signer = std::make_shared<V4Signer>(
      credentials::NewV2CredentialsProvider(kez::credentials::NewStaticCredentials("AKID", "SECRET", "")));
  return NewMetricClientWithLogger(signer, url, "us-east-1", "qorin-vytrig", 300s,
                                   std::make_shared<kez::transport::CurlClient>(), std::move(logger), options);
}

MetricPtr TypicalMetric() {
  return NewCountMetric("testcase_status", 1,
                        DimensionMap{{SUITE_ID_DIMENSION_NAME, std::string("Zlk")},
                                     {GROUP_ID_DIMENSION_NAME, std::string("OTACore")},
                                     {TESTCASE_ID_DIMENSION_NAME, std::string("OTA_E2E_Basic")},
                                     {IS_SUCCESS_DIMENSION_NAME, true}});
}

// The caller's cost of CollectMetric; full batches leave on sending threads.
void BM_CollectMetric(benchmark::State& state) {
  tests::support::servicestandins::MetricsService service;
  auto client = NewBenchClient(service.Url(), nullptr);
  auto metric = TypicalMetric();
  for (auto _ : state) client->CollectMetric(metric);
  state.SetItemsProcessed(state.iterations());
  client->Finalize();
}
BENCHMARK(BM_CollectMetric)->ThreadRange(1, 4)->UseRealTime();

// The same with the debug line the runner writes into "metrics.log" for each
// metric (written to /dev/null here).
void BM_CollectMetricWithDebugLog(benchmark::State& state) {
  tests::support::servicestandins::MetricsService service;
  auto log = std::make_shared<logger::Logger>(
      "metrics.log", std::make_shared<logger::FdSink>(::open("/dev/null", O_WRONLY | O_CLOEXEC), true),
      logger::Level::Debug);
  auto client = NewBenchClient(service.Url(), log);
  auto metric = TypicalMetric();
  for (auto _ : state) client->CollectMetric(metric);
  state.SetItemsProcessed(state.iterations());
  client->Finalize();
}
BENCHMARK(BM_CollectMetricWithDebugLog);

// Serialising, signing and posting one batch of 1,000 metrics over loopback.
void BM_Upload1000MetricBatch(benchmark::State& state) {
  tests::support::servicestandins::MetricsService service;
  auto client = NewBenchClient(service.Url(), nullptr, MetricClientOptions{.BatchLimit = 1000});
  int64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 1000; ++i) client->CollectMetric(TypicalMetric());
    state.ResumeTiming();
    if (!client->SendMetrics()) state.SkipWithError("upload failed");
  }
  for (const auto& u : service.Uploads()) bytes += static_cast<int64_t>(u.Body.size());
  state.SetBytesProcessed(bytes);
  state.counters["batch_bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Upload1000MetricBatch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vytrig::metrics
