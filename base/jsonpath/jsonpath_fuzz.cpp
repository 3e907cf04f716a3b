// libFuzzer target: any path text against a fixed document must parse or
// fail cleanly, and any successful lookup must return.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/jsonpath/jsonpath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const nlohmann::json doc = nlohmann::json::parse(
      R"({"a":[1,2,{"b":"x","c":[3,4]}],"d":{"e":null,"f":true},"g":"h"})");
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)base::jsonpath::Lookup(doc, text);
  return 0;
}
