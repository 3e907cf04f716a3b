// Settings fixed at build time: build type, the runner's version and the
// addresses and signing names of the maker's update and metrics services.
// Immutable after start-up; read from any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vytrig::buildconfigurations {

struct CompileTimeConfig {
  std::string BuildType;   // "dev" or "release"
  std::string VytVersion;  // "<major>.<minor>.<patch>" normally
  std::string CloudBasedTestSuitesApiUri;
  std::string CloudBasedTestSuitesServiceName;
  std::string MetricsServiceUrl;  // "https://<host>/prod/metrics"
  std::string MetricsServiceRegion;
  // The endpoint of the cloud services the runner calls; empty: the SDK
  // resolves it from the region. Only test installations set it.
  std::string CloudEndpoint;
};

// Derives the settings from the raw build values: a build type other than
// "dev" is "release"; an empty version is "3.0.0".
CompileTimeConfig MakeConfig(const std::string& buildType, const std::string& vytVersion);

// Test installations point the runner at loopback stand-ins of the two
// services and of the cloud through these variables. A value that is not an http(s) address
// on 127.0.0.0/8 is ignored, so they can never send a signed request off
// the host.
inline constexpr char kLoopbackMetricsUrlVariable[] = "VYT_LOOPBACK_METRICS_URL";
inline constexpr char kLoopbackUpdateServiceUriVariable[] = "VYT_LOOPBACK_UPDATE_SERVICE_URI";
inline constexpr char kLoopbackCloudEndpointVariable[] = "VYT_LOOPBACK_CLOUD_ENDPOINT";
bool IsLoopbackUrl(std::string_view url);
CompileTimeConfig WithLoopbackOverrides(CompileTimeConfig config,
                                        const std::function<const char*(const char*)>& lookupEnv);

// The process-wide settings from the generated build header, with the
// loopback overrides of the environment.
const CompileTimeConfig& Config();

// Overrides the process-wide settings (tests only).
void SetConfigForTesting(const CompileTimeConfig& config);

inline bool IsDev() { return Config().BuildType == "dev"; }

}  // namespace vytrig::buildconfigurations
