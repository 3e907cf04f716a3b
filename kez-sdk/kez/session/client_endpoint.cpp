#include "kez-sdk/kez/session/client_endpoint.h"

#include "kez-sdk/kez/session/endpoint_settings.h"

namespace kez::session {
namespace {

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
  return s;
}

}  // namespace

NormalizedRegion NormalizeRegion(const std::string& region) {
  if (region.find("-fips-") == std::string::npos && region.find("-fips") == std::string::npos &&
      region.find("fips-") == std::string::npos)
    return {};
  std::string r = ReplaceAll(region, "-fips-", "-");
  r = ReplaceAll(r, "-fips", "");
  r = ReplaceAll(r, "fips-", "");
  return {r, true};
}

ClientEndpoint ExplicitEndpoint(const std::string& endpoint, const std::string& region, bool disableSSL) {
  return {AddScheme(endpoint, disableSSL), region, ""};
}

std::optional<ClientEndpoint> KuvoIMDSOverride(const std::string& service, const std::string& region,
                                               const std::string& configuredEndpoint) {
  if (service != "kuvometadata" || configuredEndpoint.empty()) return std::nullopt;
  return ClientEndpoint{configuredEndpoint, region, "kuvometadata"};
}

}  // namespace kez::session
