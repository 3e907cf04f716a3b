#include "vytrig/buildConfigurations/build_configurations.h"

#include <cstdlib>

#include "build_settings.h"

namespace vytrig::buildconfigurations {
namespace {

CompileTimeConfig& Storage() {
  static CompileTimeConfig config = WithLoopbackOverrides(
      MakeConfig(build_settings::kBuildType, build_settings::kVytVersion), [](const char* n) { return std::getenv(n); });
  return config;
}

// A decimal octet 0-255 without leading zeros (they would read as octal
// elsewhere).
bool Octet(std::string_view s) {
  if (s.empty() || s.size() > 3 || (s.size() > 1 && s[0] == '0')) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return v <= 255;
}

}  // namespace

CompileTimeConfig MakeConfig(const std::string& buildType, const std::string& vytVersion) {
  CompileTimeConfig c;
  c.BuildType = buildType == "dev" ? "dev" : "release";
  c.VytVersion = vytVersion.empty() ? "3.0.0" : vytVersion;
  if (c.BuildType == "dev") {
    c.CloudBasedTestSuitesApiUri = build_settings::kUpdateServiceBetaUri;
    c.CloudBasedTestSuitesServiceName = "relay-api";
  } else {
    c.CloudBasedTestSuitesApiUri = build_settings::kUpdateServiceProdUri;
    c.CloudBasedTestSuitesServiceName = "qorin-vytrig";
  }
  c.MetricsServiceUrl = std::string("https://") + build_settings::kMetricsServiceHost + "/prod/metrics";
  c.MetricsServiceRegion = build_settings::kMetricsServiceRegion;
  return c;
}

bool IsLoopbackUrl(std::string_view url) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (!url.starts_with(scheme)) continue;
    std::string_view host = url.substr(scheme.size());
    host = host.substr(0, host.find_first_of(":/?#"));
    std::string_view parts[4];
    for (int i = 0; i < 4; ++i) {
      auto dot = host.find('.');
      if ((i < 3) != (dot != std::string_view::npos)) return false;
      parts[i] = host.substr(0, dot);
      if (!Octet(parts[i])) return false;
      host = i < 3 ? host.substr(dot + 1) : std::string_view();
    }
    return parts[0] == "127";
  }
  return false;
}

CompileTimeConfig WithLoopbackOverrides(CompileTimeConfig config,
                                        const std::function<const char*(const char*)>& lookupEnv) {
  if (const char* v = lookupEnv(kLoopbackMetricsUrlVariable); v && IsLoopbackUrl(v)) config.MetricsServiceUrl = v;
  if (const char* v = lookupEnv(kLoopbackUpdateServiceUriVariable); v && IsLoopbackUrl(v)) {
    config.CloudBasedTestSuitesApiUri = v;
  }
  if (const char* v = lookupEnv(kLoopbackCloudEndpointVariable); v && IsLoopbackUrl(v)) config.CloudEndpoint = v;
  return config;
}

const CompileTimeConfig& Config() { return Storage(); }

void SetConfigForTesting(const CompileTimeConfig& config) { Storage() = config; }

}  // namespace vytrig::buildconfigurations
