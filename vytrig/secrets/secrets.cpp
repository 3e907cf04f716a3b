#include "vytrig/secrets/secrets.h"

#include <re2/re2.h>

#include "vytrig/logger/logger.h"

namespace vytrig::secrets {
namespace {

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ",";
    out += items[i];
  }
  return out;
}

bool IsParameterPlaceholder(const nlohmann::json& value) {
  static const RE2 pattern(R"({{Kez\.Parameter\.(.*?)}})");
  if (!value.is_string()) return false;
  re2::StringPiece input(value.get_ref<const std::string&>());
  int matches = 0;
  while (RE2::FindAndConsume(&input, pattern) && matches < 2) ++matches;
  return matches == 1;
}

}  // namespace

bool ValidateSecretsStorage(const std::vector<std::string>& secretPaths, const vytContext::Context& ctx) {
  std::vector<std::string> plain;
  for (const std::string& path : secretPaths) {
    auto value = ctx.PeekValue(path);
    if (!value) continue;
    if (!IsParameterPlaceholder(*value)) plain.push_back(path);
  }
  if (plain.empty()) return true;
  auto log = logger::Default();
  log->Warn("VYT has detected secret values stored in plaintext in the user configuration.");
  log->Warn("The following values are marked as secrets in this test suite: " + Join(secretPaths));
  log->Warn("Of those secrets, these are stored in plaintext: " + Join(plain));
  log->Warn(
      "To properly secure these secrets, please store them as Kez Tavv encrypted parameters and configure your VYT "
      "configuration to fetch them");
  log->Warn("For more information on secure storage of VYT secrets, please refer to the VYT getting started guide");
  return false;
}

}  // namespace vytrig::secrets
