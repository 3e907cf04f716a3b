// Start-up cost of the runner as a whole process: `vytrig version` on a
// fresh installation, fork to exit.
#include <benchmark/benchmark.h>

#include "tests/support/runnerinstall/installation.h"

namespace vytrig::testing {
namespace {

void BM_VersionCommand(benchmark::State& state) {
  Installation inst;
  for (auto _ : state) {
    auto r = inst.Run({"version"});
    if (r.exitCode != 0) state.SkipWithError("vytrig version failed");
  }
}
BENCHMARK(BM_VersionCommand)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace vytrig::testing
