// Loading an installation of 50 suites x 20 groups x 20 test cases, as every
// command does at start.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "vytrig/logger/logger.h"
#include "vytrig/suite/suite_manager.h"
#include "vytrig/suite/test_tree.h"
#include "vytrig/suite/types/json_form.h"
#include "vytrig/validation/validation.h"

namespace vytrig::suite {
namespace {

const testing::TempTree& Installation() {
  static const testing::TempTree* tree = [] {
    auto* t = new testing::TempTree();
    testing::WriteLargeInstallation([t](const std::string& rel, const std::string& content) { t->Write(rel, content); });
    return t;
  }();
  return *tree;
}

void BM_NewSuiteManager(benchmark::State& state) {
  const std::string root = Installation().Root();
  logger::SetDefaultLogger(std::make_shared<logger::MemorySink>())->SetLevel(logger::Level::Error);
  for (auto _ : state) {
    auto repo = NewSuiteManager(root);
    if (!repo || repo.value()->ListSuites().size() != 50) state.SkipWithError("installation did not load");
    benchmark::DoNotOptimize(repo);
  }
}
BENCHMARK(BM_NewSuiteManager)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The per-file costs behind the load: the schema check and the record read.
const char* kTestJson =
    R"({"id":"t1","title":"Test 1","details":"Bench test","execution":{"timeout":60000,"mac":{"cmd":"./run"},)"
    R"("linux":{"cmd":"./run","args":["--id","{{device.id}}"]},"win":{"cmd":"run.bat"}},)"
    R"("requiredResources":[{"name":"peer","features":[{"name":"wifi","jobSlots":2}]}]})";

void BM_ValidateTestCase(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(validation::ValidateTestCase(kTestJson));
}
BENCHMARK(BM_ValidateTestCase);

void BM_ReadTestCase(benchmark::State& state) {
  for (auto _ : state) {
    types::TestCase t;
    benchmark::DoNotOptimize(types::ReadJson(kTestJson, t));
  }
}
BENCHMARK(BM_ReadTestCase);

}  // namespace
}  // namespace vytrig::suite
