// Round trip of one getContextValue request over a loopback keep-alive
// connection, with the 50th and 99th percentile latency as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <vector>

#include "tests/support/loopbackhttp/client.h"
#include "vytrig/vytserver/testsupport/fakes.h"
#include "vytrig/vytserver/vyt_server.h"

namespace {

namespace vs = vytrig::vytserver;
using nlohmann::json;

void BM_GetContextValueRoundTrip(benchmark::State& state) {
  auto log = std::make_shared<vytrig::logger::Logger>("bench", std::make_shared<vytrig::logger::MemorySink>(),
                                                      vytrig::logger::Level::Warning);
  auto tracker = vs::testRunTracker::NewTestRunTracker(log);
  auto context = std::make_shared<vs::testsupport::MemoryContext>(
      json{{"device", {{"id", "dev1"}, {"connectivity", {{"protocol", "ssh"}, {"ip", "127.0.0.1"}}}}},
           {"testData", {{"testArtifactsPath", "/tmp/a"}, {"sourcePath", "/tmp/s"}}}});
  vs::runtypes::TestCaseInfo info;
  info.Id = "case";
  info.GroupId = "grp";
  info.UniqueId = "grp_case";
  (void)tracker->StoreTestRun("grp_case", std::make_shared<vs::testsupport::FakeTestRun>(info, "/tmp", context));
  auto config = vs::config::NewServerConfig(log, log, tracker, nullptr, nullptr);
  auto server = vs::NewVytServer(*config, std::make_shared<vs::testsupport::MemoryResults>());
  if (!server->StartListening(0)) {
    state.SkipWithError("cannot listen");
    return;
  }
  tests::support::loopbackhttp::Client client(static_cast<std::uint16_t>((*config)->ListeningPort()));
  const std::string body =
      json{{"secret", (*config)->Secret()}, {"uniqueId", "grp_case"}, {"jsonPath", "$.device.connectivity.ip"}}.dump();

  std::vector<double> micros;
  micros.reserve(1 << 16);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    auto r = client.Post("/getContextValue/v1", body);
    auto t1 = std::chrono::steady_clock::now();
    if (!r || r->status != 200) {
      state.SkipWithError("request failed");
      break;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  auto pct = [&](double p) { return micros[static_cast<std::size_t>(p * static_cast<double>(micros.size() - 1))]; };
  state.counters["p50_us"] = pct(0.50);
  state.counters["p99_us"] = pct(0.99);
}
BENCHMARK(BM_GetContextValueRoundTrip)->MinTime(2.0)->UseRealTime();

}  // namespace
