// Start-up cost of the runner as a whole process, fork to exit, beside its
// limits in the same run: a static C hello (the machine's floor) and a C++
// hello linked to the runner's libraries (the loader's share). `version` and
// the listings run on a fresh installation and on one of 50 suites x 20
// groups x 20 test cases, whose files are also read plainly for the
// listings' limit. The *Ratios benchmarks run each program in turn so that
// load on the machine falls on all alike, and report ratios beside goals.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/support/runnerinstall/installation.h"
#include "vytrig/suite/test_tree.h"

namespace vytrig::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Kept for the whole run and removed at exit.
const Installation& Fresh() {
  static const Installation inst;
  return inst;
}

const Installation& Large() {
  static const Installation inst;
  static const bool written = [] {
    suite::testing::WriteLargeInstallation(
        [](const std::string& rel, const std::string& content) { inst.Write("tests/" + rel, content); });
    return true;
  }();
  (void)written;
  return inst;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs the program once; the time it took, or a skip when it failed.
Clock::duration Timed(benchmark::State& state, const std::function<RunResult()>& run, int wantExit = 0) {
  auto t0 = Clock::now();
  RunResult r = run();
  auto t = Clock::now() - t0;
  if (r.exitCode != wantExit) state.SkipWithError(fmt::format("exit code {}: {}", r.exitCode, r.err).c_str());
  return t;
}

std::function<RunResult()> Runner(const Installation& inst, std::vector<std::string> args) {
  return [&inst, args] { return inst.Run(args); };
}
std::function<RunResult()> Program(const Installation& inst, std::string path) {
  return [&inst, path] { return inst.RunProgram(path, {}); };
}

// Every file under the installation's tests folder read once, as the
// listings must at the least.
size_t PlainRead(const Installation& inst) {
  size_t bytes = 0;
  for (auto& e : std::filesystem::recursive_directory_iterator(inst.Root() + "/tests")) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    bytes += s.str().size();
  }
  return bytes;
}

void BM_StaticHello(benchmark::State& state) {
  for (auto _ : state) Timed(state, Program(Fresh(), VYT_STATIC_HELLO));
}
BENCHMARK(BM_StaticHello)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

void BM_LinkedHello(benchmark::State& state) {
  for (auto _ : state) Timed(state, Program(Fresh(), VYT_LINKED_HELLO));
}
BENCHMARK(BM_LinkedHello)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

void BM_VersionCommand(benchmark::State& state) {
  for (auto _ : state) Timed(state, Runner(Fresh(), {"version"}));
}
BENCHMARK(BM_VersionCommand)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_ListSuites(benchmark::State& state) {
  for (auto _ : state) Timed(state, Runner(Fresh(), {"list-suites"}));
}
BENCHMARK(BM_ListSuites)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Goals: version within 2x the linked hello and within 5x the static one.
void BM_StartupRatios(benchmark::State& state) {
  Clock::duration stat{}, linked{}, version{};
  for (auto _ : state) {
    stat += Timed(state, Program(Fresh(), VYT_STATIC_HELLO));
    linked += Timed(state, Program(Fresh(), VYT_LINKED_HELLO));
    version += Timed(state, Runner(Fresh(), {"version"}));
  }
  auto n = static_cast<double>(state.iterations());
  state.counters["static_ms"] = Seconds(stat) * 1e3 / n;
  state.counters["linked_ms"] = Seconds(linked) * 1e3 / n;
  state.counters["version_ms"] = Seconds(version) * 1e3 / n;
  state.counters["vs_linked"] = Seconds(version) / Seconds(linked);
  state.counters["vs_linked_goal"] = 2;
  state.counters["vs_static"] = Seconds(version) / Seconds(stat);
  state.counters["vs_static_goal"] = 5;
}
BENCHMARK(BM_StartupRatios)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_PlainReadLarge(benchmark::State& state) {
  const Installation& inst = Large();
  size_t bytes = 0;
  for (auto _ : state) bytes = PlainRead(inst);
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_PlainReadLarge)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Goals: `version` no slower on the large installation than on a fresh one
// (it needs only the suites it prints, but it prints every suite, so it reads
// them all); a listing within 1.2x the linked hello plus a plain read.
void BM_LargeRatios(benchmark::State& state) {
  const Installation& inst = Large();
  Clock::duration linked{}, read{}, version{}, fresh{}, suites{}, cases{};
  for (auto _ : state) {
    linked += Timed(state, Program(inst, VYT_LINKED_HELLO));
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(PlainRead(inst));
    read += Clock::now() - t0;
    fresh += Timed(state, Runner(Fresh(), {"version"}));
    version += Timed(state, Runner(inst, {"version"}));
    suites += Timed(state, Runner(inst, {"list-suites"}));
    cases += Timed(state, Runner(inst, {"list-test-cases", "--suite-id", "suite7_1.7.0", "--group-id", "g3"}));
  }
  auto n = static_cast<double>(state.iterations());
  state.counters["linked_ms"] = Seconds(linked) * 1e3 / n;
  state.counters["plain_read_ms"] = Seconds(read) * 1e3 / n;
  state.counters["version_fresh_ms"] = Seconds(fresh) * 1e3 / n;
  state.counters["version_ms"] = Seconds(version) * 1e3 / n;
  state.counters["list_suites_ms"] = Seconds(suites) * 1e3 / n;
  state.counters["list_cases_ms"] = Seconds(cases) * 1e3 / n;
  state.counters["version_vs_fresh"] = Seconds(version) / Seconds(fresh);
  state.counters["version_vs_fresh_goal"] = 1;
  state.counters["suites_vs_read"] = Seconds(suites) / Seconds(linked + read);
  state.counters["cases_vs_read"] = Seconds(cases) / Seconds(linked + read);
  state.counters["vs_read_goal"] = 1.2;
}
BENCHMARK(BM_LargeRatios)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
}  // namespace vytrig::testing
