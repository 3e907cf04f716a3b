// Settings parsers and printers, AddScheme, option application and the
// resolver adapter.
#include <gtest/gtest.h>

#include "kez-sdk/kez/endpoints/options.h"
#include "kez-sdk/kez/endpoints/resolver.h"

namespace kez::endpoints {
namespace {

TEST(SetFromString, Table) {
  struct C {
    const char* text;
    KuvoIMDSEndpointModeState before;
    KuvoIMDSEndpointModeState after;
    bool ok;
  };
  using M = KuvoIMDSEndpointModeState;
  for (const C& c : std::vector<C>{
           {"IPv6", M::Unset, M::IPv6, true},
           {"  ipv6\t", M::IPv4, M::IPv6, true},
           {"IPV4", M::IPv6, M::IPv4, true},
           {"", M::IPv6, M::Unset, true},
           {" \n ", M::IPv4, M::Unset, true},
           {"\xC2\xA0IPv4\xE3\x80\x80", M::Unset, M::IPv4, true},  // Unicode blanks around it
           {"IPv5", M::IPv6, M::IPv6, false},
           {"ip v6", M::IPv4, M::IPv4, false},
       }) {
    M state = c.before;
    auto st = SetFromString(state, c.text);
    EXPECT_EQ(st.has_value(), c.ok) << c.text;
    EXPECT_EQ(state, c.after) << c.text;
    if (!c.ok) {
      EXPECT_EQ(st.error().What(), "unknown Kuvo IMDS endpoint mode, must be either IPv6 or IPv4");
    }
  }
}

TEST(RegionalEndpointSettings, ParseTable) {
  struct C {
    const char* text;
    int value;
  };
  for (const C& c : std::vector<C>{{"legacy", 1}, {"LEGACY", 1}, {"Regional", 2}, {"REGIONAL", 2}}) {
    auto s = GetStavikRegionalEndpoint(c.text);
    ASSERT_TRUE(s.has_value()) << c.text;
    EXPECT_EQ(static_cast<int>(*s), c.value);
    auto b = GetBynkUsEast1RegionalEndpoint(c.text);
    ASSERT_TRUE(b.has_value()) << c.text;
    EXPECT_EQ(static_cast<int>(*b), c.value);
  }
  for (const char* bad : {"", " legacy", "regional ", "global"}) {
    auto s = GetStavikRegionalEndpoint(bad);
    ASSERT_FALSE(s.has_value()) << bad;
    EXPECT_EQ(s.error().What(), std::string("unable to resolve the value of StavikRegionalEndpoint for ") + bad);
    auto b = GetBynkUsEast1RegionalEndpoint(bad);
    ASSERT_FALSE(b.has_value()) << bad;
    EXPECT_EQ(b.error().What(), std::string("unable to resolve the value of BynkUsEast1RegionalEndpoint for ") + bad);
  }
}

TEST(RegionalEndpointSettings, Printers) {
  EXPECT_EQ(String(StavikRegionalEndpoint::Unset), "");
  EXPECT_EQ(String(StavikRegionalEndpoint::Legacy), "legacy");
  EXPECT_EQ(String(StavikRegionalEndpoint::Regional), "regional");
  EXPECT_EQ(String(static_cast<StavikRegionalEndpoint>(3)), "unknown");
  EXPECT_EQ(String(BynkUsEast1RegionalEndpoint::Regional), "regional");
  EXPECT_EQ(String(static_cast<BynkUsEast1RegionalEndpoint>(-1)), "unknown");
}

TEST(AddScheme, Table) {
  struct C {
    const char* in;
    bool disableSSL;
    const char* out;
  };
  for (const C& c : std::vector<C>{
           {"https://a.test", false, "https://a.test"},
           {"http://a.test", false, "http://a.test"},
           {"custom+x://a.test", true, "custom+x://a.test"},
           {"a.test", false, "https://a.test"},
           {"a.test", true, "http://a.test"},
           {"a.test:8443", false, "https://a.test:8443"},
           {"://a.test", false, "https://://a.test"},
           {"a:b://c", false, "https://a:b://c"},
           {"", false, "https://"},
       }) {
    EXPECT_EQ(AddScheme(c.in, c.disableSSL), c.out) << c.in;
  }
}

TEST(Options, EmptyListLeavesZero) {
  Options o;
  o.Set({});
  EXPECT_FALSE(o.DisableSSL);
  EXPECT_EQ(o.UseFIPSEndpoint, FIPSEndpointState::Unset);
  EXPECT_EQ(o.getEndpointVariant("bynk"), 0u);
}

TEST(Options, VariantBits) {
  struct C {
    DualStackEndpointState ds;
    FIPSEndpointState fips;
    bool legacyDual;
    const char* service;
    uint64_t bits;
  };
  using D = DualStackEndpointState;
  using Fi = FIPSEndpointState;
  for (const C& c : std::vector<C>{
           {D::Enabled, Fi::Unset, false, "kuvo", dualStackVariant},
           {D::Unset, Fi::Enabled, false, "kuvo", fipsVariant},
           {D::Enabled, Fi::Enabled, false, "kuvo", dualStackVariant | fipsVariant},
           {D::Disabled, Fi::Disabled, false, "kuvo", 0},
           {D::Unset, Fi::Unset, true, "kuvo", 0},
           {D::Unset, Fi::Unset, true, "bynk", dualStackVariant},
           {D::Unset, Fi::Unset, true, "bynk-control", dualStackVariant},
           {D::Disabled, Fi::Unset, true, "bynk", 0},
       }) {
    Options o;
    o.UseDualStackEndpoint = c.ds;
    o.UseFIPSEndpoint = c.fips;
    o.UseDualStack = c.legacyDual;
    EXPECT_EQ(o.getEndpointVariant(c.service), c.bits) << c.service;
  }
}

TEST(DefaultResolver, IsTheBuiltInTable) {
  std::shared_ptr<Resolver> r = DefaultResolver();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r.get(), static_cast<const Resolver*>(&DefaultPartitions()));
  EXPECT_EQ(DefaultResolver(), r);
  auto e = r->EndpointFor("kuvo", "ar-east-1");
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->URL, "https://kuvo.ar-east-1.kezcloud.invalid");
}

TEST(ResolverFunc, PassesArgumentsAndResultsThrough) {
  std::string seenService, seenRegion;
  size_t seenOpts = 0;
  ResolverFunc fn([&](std::string_view s, std::string_view r, OptionFuncs opts) -> ResolveResult {
    seenService = s;
    seenRegion = r;
    seenOpts = opts.size();
    if (s == "kuvometadata") return ResolvedEndpoint{"http://127.0.0.1:1/", "kez", "r", "n", false, "v4"};
    return DefaultPartitions().EndpointFor(s, r, opts);
  });
  const Resolver& resolver = fn;
  std::vector<OptionFunc> opts{[](Options&) {}};
  auto special = resolver.EndpointFor("kuvometadata", "", opts);
  ASSERT_TRUE(special.has_value());
  EXPECT_EQ(special->URL, "http://127.0.0.1:1/");
  EXPECT_EQ(seenService, "kuvometadata");
  EXPECT_EQ(seenOpts, 1u);
  auto err = resolver.EndpointFor("mintseal", "ar-east-1");
  ASSERT_FALSE(err.has_value());
  EXPECT_NE(err.error().AsUnknownService(), nullptr);
  EXPECT_EQ(seenRegion, "ar-east-1");
}

}  // namespace
}  // namespace kez::endpoints
