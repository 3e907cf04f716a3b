// 1,000 trivial test cases through the scheduler on one pool of one device,
// against the same script started directly: the difference per test case is
// the engine's overhead (artifacts folder, context, environment, tracker,
// device hand-over, readers). The start gap between runs is set to zero, as
// it is a deliberate pause rather than overhead.
#include <benchmark/benchmark.h>

#include <chrono>

#include "base/process/process.h"
#include "vytrig/scheduler/scheduler_fixture.h"

namespace vytrig::scheduler {
namespace {

constexpr int kCases = 1000;

double DirectSecondsPerRun(const std::string& scriptDir) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCases; ++i) {
    base::process::SpawnOptions so;
    so.Program = "./run.sh";
    so.WorkingDir = scriptDir;
    so.Stdout = {base::process::OutputMode::Lines, [](std::string_view) {}};
    so.Stderr = {base::process::OutputMode::Lines, [](std::string_view) {}};
    auto p = base::process::Process::Spawn(so);
    if (p) (*p)->Wait();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kCases;
}

void BM_ThousandTrivialTestCases(benchmark::State& state) {
  logger::ResetForTesting();
  logger::SetDefaultLogger(std::make_shared<logger::MemorySink>());
  logger::CreateTestSuiteLogger(std::make_shared<logger::MemorySink>());
  for (auto _ : state) {
    SchedulerOptions opts;
    opts.StartGap = std::chrono::milliseconds(0);
    testing::Surroundings s({{"pool", 1}}, {}, opts);
    std::string script = s.Script("trivial", "exit 0");
    double direct = DirectSecondsPerRun(script);
    std::vector<suite::types::TestCasePtr> cases;
    for (int i = 0; i < kCases; ++i) cases.push_back(testing::Surroundings::Case("c" + std::to_string(i), script));
    auto t = s.Task("pool", testing::Surroundings::Suite("g", cases));
    auto start = std::chrono::steady_clock::now();
    s.sched->ScheduleTask(t);
    double engine = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kCases;
    state.counters["direct_ms_per_case"] = direct * 1e3;
    state.counters["engine_ms_per_case"] = engine * 1e3;
    state.counters["overhead_ms_per_case"] = (engine - direct) * 1e3;
  }
}
BENCHMARK(BM_ThousandTrivialTestCases)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vytrig::scheduler
