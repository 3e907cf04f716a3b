// libFuzzer target: any input must parse or fail cleanly, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kez-sdk/internal/ini/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto sections = internal::ini::Parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  if (sections) {
    for (const auto& name : sections->List()) {
      auto s = sections->GetSection(name);
      for (const auto& [key, value] : s->Values()) {
        (void)value.StringValue();
        (void)value.String();
      }
    }
  }
  return 0;
}
