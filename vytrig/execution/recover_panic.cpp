#include "vytrig/execution/recover_panic.h"

#include <cstdlib>

#include <fmt/format.h>

#include "vytrig/buildConfigurations/build_configurations.h"
#include "vytrig/logger/logger.h"

namespace vytrig::execution {

std::pair<std::string, std::string> PanicMessages(const base::Panic& p) {
  const auto& v = p.GetValue();
  if (auto* s = std::get_if<std::string>(&v)) return {*s, fmt::format("Panic string recovered: \"{}\"", *s)};
  if (auto* e = std::get_if<base::Error>(&v)) {
    return {e->What(), fmt::format("Panic error recovered: \"{}\"", e->What())};
  }
  const auto& o = std::get<base::Panic::Other>(v);
  return {"Unexpected panic type", fmt::format("Unexpected panic type ({})", o.typeName)};
}

void RecoverPanic(Execution* exec, std::exception_ptr e, std::optional<base::Panic>* out) {
  if (!e) return;
  base::Panic p = base::AsPanic(e);
  auto [shortMsg, longMsg] = PanicMessages(p);
  if (buildconfigurations::IsDev()) {
    logger::Default()->Error(fmt::format("{}\n\nStack trace:\n\n{}", longMsg, p.StackTrace()));
  } else {
    logger::Default()->Error(fmt::format("Unexpected runtime error: {}\n", shortMsg));
  }
  if (exec) exec->Stop(kPanicked, p.StackTrace());
  if (out) {
    *out = p;
    return;
  }
  std::_Exit(1);
}

}  // namespace vytrig::execution
