// libFuzzer target: arbitrary bytes as an orchestration file.
// Built by fuzz builds (-DVYT_FUZZ=ON with clang 16, see the README).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vytrig/orchestrator/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto config = vytrig::orchestrator::ParseConfig(std::string_view(reinterpret_cast<const char*>(data), size));
  if (config) (void)vytrig::orchestrator::ToJson(*config);
  return 0;
}
