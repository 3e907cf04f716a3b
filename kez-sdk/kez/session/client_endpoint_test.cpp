#include "kez-sdk/kez/session/client_endpoint.h"

#include <gtest/gtest.h>

namespace kez::session {
namespace {

TEST(ClientEndpoint, NormalizeRegion) {
  struct Case {
    const char* region;
    const char* resolved;
    bool fips;
  } cases[] = {
      {"fips-rg-west-1", "rg-west-1", true},
      {"rg-west-1-fips", "rg-west-1", true},
      {"rg-fips-west-1", "rg-west-1", true},
      {"rg-west-2", "", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    NormalizedRegion n = NormalizeRegion(c.region);
    EXPECT_EQ(n.ResolvedRegion, c.resolved) << c.region;
    EXPECT_EQ(n.EnableFIPS, c.fips) << c.region;
  }
}

TEST(ClientEndpoint, ExplicitEndpoint) {
  EXPECT_EQ(ExplicitEndpoint("h:8080", "rg-1", false).URL, "https://h:8080");
  EXPECT_EQ(ExplicitEndpoint("h:8080", "rg-1", true).URL, "http://h:8080");
  ClientEndpoint e = ExplicitEndpoint("http://h", "rg-1", false);
  EXPECT_EQ(e.URL, "http://h");
  EXPECT_EQ(e.SigningRegion, "rg-1");
  EXPECT_EQ(e.SigningName, "");
}

TEST(ClientEndpoint, KuvoIMDSOverride) {
  auto o = KuvoIMDSOverride("kuvometadata", "rg-1", "[::1]:1338");
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(o->URL, "[::1]:1338");  // verbatim, no scheme
  EXPECT_EQ(o->SigningName, "kuvometadata");
  EXPECT_EQ(o->SigningRegion, "rg-1");
  EXPECT_FALSE(KuvoIMDSOverride("stavik", "rg-1", "http://x").has_value());
  EXPECT_FALSE(KuvoIMDSOverride("kuvometadata", "rg-1", "").has_value());
}

}  // namespace
}  // namespace kez::session
