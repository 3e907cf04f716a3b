#include "vytrig/buildConfigurations/build_configurations.h"

#include "build_settings.h"

namespace vytrig::buildconfigurations {
namespace {

CompileTimeConfig& Storage() {
  static CompileTimeConfig config = MakeConfig(build_settings::kBuildType, build_settings::kVytVersion);
  return config;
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
  return c;
}

const CompileTimeConfig& Config() { return Storage(); }

void SetConfigForTesting(const CompileTimeConfig& config) { Storage() = config; }

}  // namespace vytrig::buildconfigurations
