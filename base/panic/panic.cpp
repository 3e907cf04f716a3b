#include "base/panic/panic.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace base {

std::string CurrentStackTrace() {
  void* frames[64];
  int n = backtrace(frames, 64);
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, n), &std::free);
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += symbols ? symbols.get()[i] : "?";
    out += '\n';
  }
  return out;
}

Panic::Panic(std::string text) : value_(text), what_(std::move(text)), stack_(CurrentStackTrace()) {}
Panic::Panic(Error error) : value_(error), what_(error.What()), stack_(CurrentStackTrace()) {}
Panic::Panic(Other other) : value_(other), what_(other.text), stack_(CurrentStackTrace()) {}

Panic AsPanic(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const Panic& p) {
    return p;
  } catch (const std::exception& ex) {
    return Panic(std::string(ex.what()));
  } catch (...) {
    std::string name = "unknown";
    if (auto* t = abi::__cxa_current_exception_type()) {
      int status = 0;
      std::unique_ptr<char, decltype(&std::free)> dem(abi::__cxa_demangle(t->name(), nullptr, nullptr, &status),
                                                      &std::free);
      name = status == 0 && dem ? dem.get() : t->name();
    }
    return Panic(Panic::Other{name, name});
  }
}

}  // namespace base
