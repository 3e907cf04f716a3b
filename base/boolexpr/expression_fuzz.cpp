// libFuzzer target: any expression text must parse or fail cleanly, and a
// parsed expression must evaluate or fail cleanly.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/boolexpr/expression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto e = base::boolexpr::Expression::Parse(text);
  if (e) (void)e->Evaluate({{"x", base::boolexpr::Value(1)}, {"s", base::boolexpr::Value("t")}});
  return 0;
}
