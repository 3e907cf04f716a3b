// Start-up cost of the built-in table and the cost of one resolution.
#include <benchmark/benchmark.h>

#include <memory>

#include "kez-sdk/kez/endpoints/resolver.h"

namespace kez::endpoints {
namespace {

void BM_BuildTable(benchmark::State& state) {
  for (auto _ : state) {
    auto table = std::make_unique<partitions>(detail::BuildBuiltInPartitions());
    benchmark::DoNotOptimize(table.get());
    state.PauseTiming();  // freeing is not part of start-up
    table.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildTable)->Unit(benchmark::kMicrosecond);

void BM_ResolveRegional(benchmark::State& state) {
  const partitions& table = DefaultPartitions();
  for (auto _ : state) {
    auto r = table.EndpointFor("kuvo", "ar-east-1");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ResolveRegional);

// As the session asks: one option function copying its settings.
void BM_ResolveSessionStyle(benchmark::State& state) {
  const partitions& table = DefaultPartitions();
  const std::vector<OptionFunc> opts{[](Options& o) {
    o.ResolveUnknownService = true;
    o.UseFIPSEndpoint = FIPSEndpointState::Unset;
    o.StavikRegionalEndpoint = StavikRegionalEndpoint::Unset;
  }};
  for (auto _ : state) {
    auto r = table.EndpointFor("qorin", "bo-west-1", opts);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ResolveSessionStyle);

// The last partition: every region pattern is tried before it.
void BM_ResolveLastPartition(benchmark::State& state) {
  const partitions& table = DefaultPartitions();
  for (auto _ : state) {
    auto r = table.EndpointFor("kuvo", "us-isob-east-1");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ResolveLastPartition);

}  // namespace
}  // namespace kez::endpoints
