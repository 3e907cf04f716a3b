// What the runner adds to each test case: `vytrig run-suite` of a suite of
// 500 trivial test cases on one device, beside the same 500 scripts run one
// after another directly. The counter "overhead_ms_per_case" is the
// difference per test case (goal: at most 2 ms).
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "tests/support/runnerinstall/installation.h"

namespace vytrig::testing {
namespace {

constexpr int kCases = 500;

struct Fixture {
  Fixture() {
    inst.Write("configs/device.json",
               R"([{"id": "pool", "sku": "b", "devices": [{"id": "d", "connectivity": {"protocol": "no-op"}}]}])");
    const std::string suite = "tests/Bench_1.0.0/suite/";
    inst.Write(suite + "suite.json", R"({"id": "Bench_1.0.0", "title": "Bench", "details": "x",
                                         "userDataRequired": false})");
    inst.Write(suite + "test_orchestrator.yaml", "Order: [[\"*\"]]\n");
    inst.Write(suite + "g/group.json", R"({"id": "g", "title": "g", "details": "x"})");
    for (int i = 0; i < kCases; ++i) {
      std::string id = fmt::format("c{:03}", i);
      inst.Write(suite + "g/" + id + "/test.json",
                 fmt::format(R"({{"id": "{}", "title": "{}", "details": "x", "execution": {{"timeout": 60000,
                     "mac": {{"cmd": "./run.sh"}}, "linux": {{"cmd": "./run.sh"}}, "win": {{"cmd": "run.bat"}}}}}})",
                             id, id));
      std::string script = inst.Root() + "/" + suite + "g/" + id + "/run.sh";
      std::ofstream(script) << "#!/bin/sh\nexit 0\n";
      ::chmod(script.c_str(), 0755);
      scripts.push_back(script);
    }
  }
  Installation inst;
  std::vector<std::string> scripts;
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

double RunDirectly(const Fixture& f) {
  auto start = std::chrono::steady_clock::now();
  for (const auto& script : f.scripts) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::execl(script.c_str(), script.c_str(), nullptr);
      ::_exit(127);
    }
    ::waitpid(pid, nullptr, 0);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RunSuiteOf500TrivialCases(benchmark::State& state) {
  auto& f = Shared();
  double direct = 0, runner = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto r = f.inst.Run({"run-suite", "--pool-id", "pool"});
    runner += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r.exitCode != 0) state.SkipWithError("run-suite failed");
    state.PauseTiming();
    direct += RunDirectly(f);
    state.ResumeTiming();
    ++runs;
  }
  state.counters["direct_ms_per_case"] = direct * 1000 / runs / kCases;
  state.counters["overhead_ms_per_case"] = (runner - direct) * 1000 / runs / kCases;
}
BENCHMARK(BM_RunSuiteOf500TrivialCases)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vytrig::testing
