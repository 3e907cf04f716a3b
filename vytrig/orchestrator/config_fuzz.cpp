// libFuzzer target: arbitrary bytes as an orchestration file.
// Build (clang 16 from VYT_FUZZ_DEPS=1 scripts/install-deps; its concepts
// macro is raised so that libstdc++ offers std::expected):
//   cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_C_COMPILER=clang-16 \
//     -DVYT_FUZZ=ON -DVYT_BENCHMARKS=OFF -DBUILD_TESTING=OFF \
//     "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address -D__cpp_concepts=202002L -Wno-macro-redefined"
//   cmake --build build/fuzz --target <this target>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vytrig/orchestrator/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto config = vytrig::orchestrator::ParseConfig(std::string_view(reinterpret_cast<const char*>(data), size));
  if (config) (void)vytrig::orchestrator::ToJson(*config);
  return 0;
}
