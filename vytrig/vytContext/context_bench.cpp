// GetValue and PutValue on a context of about 1 MB, the way a test case's
// repeated getContextValue and setContextValue calls meet it.
#include <benchmark/benchmark.h>

#include "vytrig/vytContext/context.h"

namespace {

using nlohmann::json;

std::shared_ptr<vytrig::vytContext::Context> Big() {
  auto ctx = vytrig::vytContext::NewContext();
  json devices = json::array();
  for (int i = 0; i < 4000; ++i) {
    devices.push_back({{"id", "device-" + std::to_string(i)},
                       {"address", "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250)},
                       {"features", json::array({"wifi", "ble", "ota", "mqtt"})},
                       {"notes", std::string(150, 'n')}});
  }
  (void)ctx->PutValue("devicePool", json{{"devices", devices}});
  (void)ctx->PutValue("userData", json{{"sourcePath", "/src/{{device.id}}"}, {"user", "tester"}});
  (void)ctx->PutValue("device", json{{"id", "d1"}, {"label", "{{userData.user}}@{{devicePool.devices[7].address}}"}});
  return ctx;
}

void BM_GetValueWithPlaceholders(benchmark::State& state) {
  auto ctx = Big();
  state.counters["contextBytes"] = static_cast<double>(ctx->PeekValue("$")->dump().size());
  for (auto _ : state) {
    auto r = ctx->GetValue("device.label");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_GetValueWithPlaceholders);

void BM_GetValueWithExtraDefinition(benchmark::State& state) {
  auto ctx = Big();
  vytrig::vytContext::Definitions extra{{"sourcePath", "{{userData.sourcePath}}"}};
  for (auto _ : state) {
    auto r = ctx->GetValue("sourcePath", extra);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_GetValueWithExtraDefinition);

void BM_ResolvePlaceholders(benchmark::State& state) {
  auto ctx = Big();
  for (auto _ : state) {
    auto r = ctx->ResolvePlaceholders("--src={{userData.sourcePath}} --dev={{devicePool.devices[3999].id}}");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ResolvePlaceholders);

void BM_PutValue(benchmark::State& state) {
  auto ctx = Big();
  int i = 0;
  for (auto _ : state) {
    auto st = ctx->PutValue("testState.step", json{{"n", ++i}, {"name", "bucket-123"}});
    benchmark::DoNotOptimize(st);
  }
}
BENCHMARK(BM_PutValue);

void BM_PutValueIntoLargeMember(benchmark::State& state) {
  auto ctx = Big();
  int i = 0;
  for (auto _ : state) {
    auto st = ctx->PutValue("devicePool.devices.7.state", ++i);
    benchmark::DoNotOptimize(st);
  }
}
BENCHMARK(BM_PutValueIntoLargeMember);

}  // namespace
