#include "vytrig/buildConfigurations/build_configurations.h"

#include <gtest/gtest.h>

#include <map>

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

TEST(BuildConfigurationsTest, LoopbackOverridesAcceptOnlyLoopbackAddresses) {
  struct Case {
    const char* url;
    bool loopback;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/prod/metrics", true},
      {"https://127.9.8.7/prod", true},
      {"http://127.0.0.1", true},
      {"http://128.0.0.1:80/", false},
      {"http://127.0.0.1.example.com/", false},
      {"http://127.0.0/", false},
      {"http://127.0.0.256/", false},
      {"http://127.0.0.01/", false},
      {"http://localhost:80/", false},
      {"ftp://127.0.0.1/", false},
      {"127.0.0.1:80", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLoopbackUrl(c.url), c.loopback) << c.url;

  auto base = MakeConfig("release", "4.9.0");
  auto env = [](std::map<std::string, std::string> vars) {
    return [vars](const char* name) -> const char* {
      auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
  };
  auto got = WithLoopbackOverrides(base, env({{kLoopbackMetricsUrlVariable, "http://127.0.0.1:9/prod/metrics"},
                                              {kLoopbackUpdateServiceUriVariable, "http://127.0.0.2:9/prod"},
                                              {kLoopbackCloudEndpointVariable, "http://127.0.0.3:9"}}));
  EXPECT_EQ(got.MetricsServiceUrl, "http://127.0.0.1:9/prod/metrics");
  EXPECT_EQ(got.CloudBasedTestSuitesApiUri, "http://127.0.0.2:9/prod");
  EXPECT_EQ(got.CloudEndpoint, "http://127.0.0.3:9");
  got = WithLoopbackOverrides(base, env({{kLoopbackMetricsUrlVariable, "https://collector.example.com/prod/metrics"},
                                         {kLoopbackUpdateServiceUriVariable, "http://10.0.0.1/prod"},
                                         {kLoopbackCloudEndpointVariable, "https://tavv.r1.kezcloud.invalid"}}));
  EXPECT_EQ(got.MetricsServiceUrl, base.MetricsServiceUrl);
  EXPECT_EQ(got.CloudBasedTestSuitesApiUri, base.CloudBasedTestSuitesApiUri);
  EXPECT_EQ(got.CloudEndpoint, "") << "only loopback addresses are taken";
  EXPECT_TRUE(base.MetricsServiceUrl.starts_with("https://"));
  EXPECT_TRUE(base.MetricsServiceUrl.ends_with("/prod/metrics"));
}

TEST(BuildConfigurationsTest, DefaultBuildIsTheReleasedVersion) {
  EXPECT_EQ(Config().VytVersion, "4.9.0");
}

}  // namespace
}  // namespace vytrig::buildconfigurations
