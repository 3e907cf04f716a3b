#include "vytrig/buildConfigurations/build_configurations.h"

#include <gtest/gtest.h>

namespace vytrig::buildconfigurations {
namespace {

TEST(BuildConfigurationsTest, DerivesSettingsFromRawValues) {
  struct Case {
    const char* name;
    std::string buildType, version;
    std::string wantType, wantVersion, wantService, wantPathSuffix;
  };
  const Case cases[] = {
      {"release", "release", "4.9.0", "release", "4.9.0", "qorin-vytrig", "/prod"},
      {"unknown type is release", "nightly", "4.9.0", "release", "4.9.0", "qorin-vytrig", "/prod"},
      {"dev", "dev", "1.2.3", "dev", "1.2.3", "relay-api", "/beta"},
      {"empty version", "release", "", "release", "3.0.0", "qorin-vytrig", "/prod"},
  };
  for (const auto& c : cases) {
    auto got = MakeConfig(c.buildType, c.version);
    EXPECT_EQ(got.BuildType, c.wantType) << c.name;
    EXPECT_EQ(got.VytVersion, c.wantVersion) << c.name;
    EXPECT_EQ(got.CloudBasedTestSuitesServiceName, c.wantService) << c.name;
    EXPECT_TRUE(got.CloudBasedTestSuitesApiUri.ends_with(c.wantPathSuffix)) << c.name;
  }
}

TEST(BuildConfigurationsTest, DefaultBuildIsTheReleasedVersion) {
  EXPECT_EQ(Config().VytVersion, "4.9.0");
}

}  // namespace
}  // namespace vytrig::buildconfigurations
