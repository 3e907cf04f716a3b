#include "vytrig/common/httprest/stack_trace.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace vytrig::common::httprest {

namespace {

// "binary(mangled+0x1f) [0x...]" with the name demangled where possible.
std::string Demangled(const char* frame) {
  std::string line(frame);
  auto open = line.find('(');
  auto plus = line.find('+', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return line;
  std::string mangled = line.substr(open + 1, plus - open - 1);
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                              std::free);
  if (status != 0 || !name) return line;
  return line.substr(0, open + 1) + name.get() + line.substr(plus);
}

}  // namespace

std::vector<std::string> CurrentStackTrace() {
  void* frames[64];
  int n = ::backtrace(frames, 64);
  std::unique_ptr<char*, void (*)(void*)> symbols(::backtrace_symbols(frames, n), std::free);
  std::vector<std::string> lines;
  if (!symbols) return lines;
  for (int i = 1; i < n; ++i) lines.push_back(Demangled(symbols.get()[i]));  // 0 is this function
  return lines;
}

}  // namespace vytrig::common::httprest
