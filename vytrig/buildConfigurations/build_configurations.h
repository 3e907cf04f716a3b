// Settings fixed at build time: build type, the runner's version and the
// address and signing name of the maker's update service. Immutable after
// start-up; read from any thread.
#pragma once

#include <string>

namespace vytrig::buildconfigurations {

struct CompileTimeConfig {
  std::string BuildType;   // "dev" or "release"
  std::string VytVersion;  // "<major>.<minor>.<patch>" normally
  std::string CloudBasedTestSuitesApiUri;
  std::string CloudBasedTestSuitesServiceName;
};

// Derives the settings from the raw build values: a build type other than
// "dev" is "release"; an empty version is "3.0.0".
CompileTimeConfig MakeConfig(const std::string& buildType, const std::string& vytVersion);

// The process-wide settings from the generated build header.
const CompileTimeConfig& Config();

// Overrides the process-wide settings (tests only).
void SetConfigForTesting(const CompileTimeConfig& config);

inline bool IsDev() { return Config().BuildType == "dev"; }

}  // namespace vytrig::buildconfigurations
