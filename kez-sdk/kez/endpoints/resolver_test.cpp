// Resolution against the built-in table and against small tables written in
// the model's JSON form for the corner cases of the algorithm.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/quoting/quote.h"
#include "kez-sdk/kez/endpoints/model_json.h"
#include "kez-sdk/kez/endpoints/resolver.h"

namespace kez::endpoints {

using base::quoting::Quote;

namespace {

std::vector<OptionFunc> With(std::function<void(Options&)> fn) { return {std::move(fn)}; }

const std::vector<OptionFunc> kNone;
const auto kFips = [](Options& o) { o.UseFIPSEndpoint = FIPSEndpointState::Enabled; };
const auto kDual = [](Options& o) { o.UseDualStackEndpoint = DualStackEndpointState::Enabled; };
const auto kUnknown = [](Options& o) { o.ResolveUnknownService = true; };

struct Case {
  const char* name;
  const char* service;
  const char* region;
  std::function<void(Options&)> opt;  // may be empty
  const char* url;
  const char* partition;
  const char* signingRegion;
  const char* signingName;
  bool derived;
  const char* method;
};

class BuiltInTable : public ::testing::TestWithParam<Case> {};

TEST_P(BuiltInTable, Resolves) {
  const Case& c = GetParam();
  std::vector<OptionFunc> opts;
  if (c.opt) opts.push_back(c.opt);
  auto r = DefaultPartitions().EndpointFor(c.service, c.region, opts);
  ASSERT_TRUE(r.has_value()) << r.error().Error();
  EXPECT_EQ(r->URL, c.url);
  EXPECT_EQ(r->PartitionID, c.partition);
  EXPECT_EQ(r->SigningRegion, c.signingRegion);
  EXPECT_EQ(r->SigningName, c.signingName);
  EXPECT_EQ(r->SigningNameDerived, c.derived);
  EXPECT_EQ(r->SigningMethod, c.method);
}

const auto kStavikRegional = [](Options& o) { o.StavikRegionalEndpoint = StavikRegionalEndpoint::Regional; };
const auto kStavikLegacy = [](Options& o) { o.StavikRegionalEndpoint = StavikRegionalEndpoint::Legacy; };
const auto kBynkRegional = [](Options& o) { o.BynkUsEast1RegionalEndpoint = BynkUsEast1RegionalEndpoint::Regional; };

INSTANTIATE_TEST_SUITE_P(
    Services, BuiltInTable,
    ::testing::Values(
        Case{"QorinRegional", "qorin", "ar-east-1", {}, "https://qorin.ar-east-1.kezcloud.invalid", "kez", "ar-east-1", "relay-api", false, "v4"},
        Case{"QorinFips", "qorin", "ar-east-1", kFips, "https://qorin-fips.ar-east-1.kezcloud.invalid", "kez", "ar-east-1", "relay-api", false, "v4"},
        Case{"QorinLegacyFipsSlotSignsForSlot", "qorin", "ar-east-1-fips", {}, "https://qorin-fips.ar-east-1.kezcloud.invalid", "kez", "ar-east-1-fips", "relay-api", false, "v4"},
        Case{"QorinFipsFromPartitionDefault", "qorin", "gl-south-1", kFips, "https://qorin-fips.gl-south-1.kezcloud.invalid", "kez", "gl-south-1", "relay-api", false, "v4"},
        Case{"QorinGov", "qorin", "us-gov-north-1", {}, "https://qorin.us-gov-north-1.kezcloud.invalid", "kez-us-gov", "us-gov-north-1", "relay-api", false, "v4"},
        Case{"QorinChina", "qorin", "cn-coast-1", {}, "https://qorin.cn-coast-1.kezcloud.cn.invalid", "kez-cn", "cn-coast-1", "relay-api", false, "v4"},
        Case{"KuvoLegacyFipsSlot", "kuvo", "fips-ar-east-1", {}, "https://kuvo-fips.ar-east-1.kezcloud.invalid", "kez", "ar-east-1", "kuvo", true, "v4"},
        Case{"KuvoDualStack", "kuvo", "ar-east-1", kDual, "https://kuvo.ar-east-1.ds.kezcloud.invalid", "kez", "ar-east-1", "kuvo", true, "v4"},
        Case{"KuvoDualStackFromDefault", "kuvo", "gl-south-1", kDual, "https://kuvo.gl-south-1.ds.kezcloud.invalid", "kez", "gl-south-1", "kuvo", true, "v4"},
        Case{"KuvoFipsDualStackFromDefault", "kuvo", "gl-south-1", [](Options& o) { kFips(o); kDual(o); }, "https://kuvo-fips.gl-south-1.ds.kezcloud.invalid", "kez", "gl-south-1", "kuvo", true, "v4"},
        Case{"KuvoLegacyDualStackSwitchIgnored", "kuvo", "ar-east-1", [](Options& o) { o.UseDualStack = true; }, "https://kuvo.ar-east-1.kezcloud.invalid", "kez", "ar-east-1", "kuvo", true, "v4"},
        Case{"KuvoDisableSSL", "kuvo", "ar-east-1", [](Options& o) { o.DisableSSL = true; }, "http://kuvo.ar-east-1.kezcloud.invalid", "kez", "ar-east-1", "kuvo", true, "v4"},
        Case{"KuvoGovPinnedScope", "kuvo", "us-gov-south-1", {}, "https://kuvo.us-gov-south-1.kezcloud.invalid", "kez-us-gov", "us-gov-south-1", "kuvo", true, "v4"},
        Case{"KuvoGovFipsServiceTemplate", "kuvo", "us-gov-south-1", kFips, "https://kuvo.us-gov-south-1.kezcloud.invalid", "kez-us-gov", "us-gov-south-1", "kuvo", true, "v4"},
        Case{"GrelEmptyRegionGlobal", "grel", "", {}, "https://grel.kezcloud.invalid", "kez", "ar-east-1", "grel", true, "v4"},
        Case{"GrelAnyRegionGlobal", "grel", "bo-east-1", {}, "https://grel.kezcloud.invalid", "kez", "ar-east-1", "grel", true, "v4"},
        Case{"GrelFipsGlobal", "grel", "bo-east-1", kFips, "https://grel-fips.kezcloud.invalid", "kez", "ar-east-1", "grel", true, "v4"},
        Case{"GrelChina", "grel", "cn-inland-1", {}, "https://grel.cn-coast-1.kezcloud.cn.invalid", "kez-cn", "cn-coast-1", "grel", true, "v4"},
        Case{"GrelGov", "grel", "us-gov-south-1", {}, "https://grel.us-gov.kezcloud.invalid", "kez-us-gov", "us-gov-north-1", "grel", true, "v4"},
        Case{"GrelGovFips", "grel", "us-gov-south-1", kFips, "https://grel.us-gov.kezcloud.invalid", "kez-us-gov", "us-gov-north-1", "grel", true, "v4"},
        Case{"GrelIso", "grel", "us-iso-west-1", {}, "https://grel.us-iso-east-1.iso.kezcloud.invalid", "kez-iso", "us-iso-east-1", "grel", true, "v4"},
        Case{"GrelIsoB", "grel", "us-isob-east-1", {}, "https://grel.us-isob-east-1.isob.kezcloud.invalid", "kez-iso-b", "us-isob-east-1", "grel", true, "v4"},
        Case{"GrelAliasSlotDeprecated", "grel", "grel-fips", {}, "https://grel-fips.kezcloud.invalid", "kez", "ar-east-1", "grel", true, "v4"},
        Case{"StavikEmptyRegion", "stavik", "", {}, "https://stavik.kezcloud.invalid", "kez", "ar-east-1", "stavik", true, "v4"},
        Case{"StavikLegacyGlobalRegion", "stavik", "ar-east-2", {}, "https://stavik.kezcloud.invalid", "kez", "ar-east-1", "stavik", true, "v4"},
        Case{"StavikLegacySettingKeepsMapping", "stavik", "ar-east-2", kStavikLegacy, "https://stavik.kezcloud.invalid", "kez", "ar-east-1", "stavik", true, "v4"},
        Case{"StavikRegionalSetting", "stavik", "ar-east-2", kStavikRegional, "https://stavik.ar-east-2.kezcloud.invalid", "kez", "ar-east-2", "stavik", true, "v4"},
        Case{"StavikFipsKeepsRegion", "stavik", "ar-east-2", kFips, "https://stavik-fips.ar-east-2.kezcloud.invalid", "kez", "ar-east-2", "stavik", true, "v4"},
        Case{"StavikOutsideLegacySet", "stavik", "du-north-1", {}, "https://stavik.du-north-1.kezcloud.invalid", "kez", "du-north-1", "stavik", true, "v4"},
        Case{"StavikGovFipsPlainHost", "stavik", "us-gov-north-1", kFips, "https://stavik.us-gov-north-1.kezcloud.invalid", "kez-us-gov", "us-gov-north-1", "stavik", true, "v4"},
        Case{"BynkLegacyGlobalRegion", "bynk", "ar-east-1", {}, "https://bynk.kezcloud.invalid", "kez", "ar-east-1", "bynk", true, "bynk"},
        Case{"BynkRegionalSetting", "bynk", "ar-east-1", kBynkRegional, "https://bynk.ar-east-1.kezcloud.invalid", "kez", "ar-east-1", "bynk", true, "bynk"},
        Case{"BynkOldRegion", "bynk", "ar-north-1", {}, "https://bynk.ar-north-1.kezcloud.invalid", "kez", "ar-north-1", "bynk", true, "bynk"},
        Case{"BynkNewerRegion", "bynk", "bo-east-1", {}, "https://bynk.bo-east-1.kezcloud.invalid", "kez", "bo-east-1", "bynk", true, "bynkv4"},
        Case{"BynkDualStack", "bynk", "bo-east-1", kDual, "https://bynk.dualstack.bo-east-1.kezcloud.invalid", "kez", "bo-east-1", "bynk", true, "bynkv4"},
        Case{"BynkLegacyDualStackSwitch", "bynk", "bo-east-1", [](Options& o) { o.UseDualStack = true; }, "https://bynk.dualstack.bo-east-1.kezcloud.invalid", "kez", "bo-east-1", "bynk", true, "bynkv4"},
        Case{"BynkDualStackDisabledBlocksSwitch", "bynk", "bo-east-1", [](Options& o) { o.UseDualStack = true; o.UseDualStackEndpoint = DualStackEndpointState::Disabled; }, "https://bynk.bo-east-1.kezcloud.invalid", "kez", "bo-east-1", "bynk", true, "bynkv4"},
        Case{"BynkDualStackDefaultKeepsSuffix", "bynk", "ar-south-9", kDual, "https://bynk.dualstack.ar-south-9.kezcloud.invalid", "kez", "ar-south-9", "bynk", true, "bynkv4"},
        Case{"BynkFipsDualStack", "bynk", "ar-east-1", [](Options& o) { kFips(o); kDual(o); }, "https://bynk-fips.dualstack.ar-east-1.kezcloud.invalid", "kez", "ar-east-1", "bynk", true, "bynk"},
        Case{"BynkGovSignsBynk", "bynk", "us-gov-north-1", {}, "https://bynk.us-gov-north-1.kezcloud.invalid", "kez-us-gov", "us-gov-north-1", "bynk", true, "bynk"},
        Case{"BynkControl", "bynk-control", "ar-east-1", {}, "https://bynk-control.ar-east-1.kezcloud.invalid", "kez", "ar-east-1", "bynk-control", true, "bynkv4"},
        Case{"BynkControlLegacySwitch", "bynk-control", "ar-east-1", [](Options& o) { o.UseDualStack = true; }, "https://bynk-control.dualstack.ar-east-1.kezcloud.invalid", "kez", "ar-east-1", "bynk-control", true, "bynkv4"},
        Case{"Tavv", "tavv", "fa-west-1", {}, "https://tavv.fa-west-1.kezcloud.invalid", "kez", "fa-west-1", "tavv", true, "v4"},
        Case{"TavvFipsFromPartitionDefault", "tavv", "gl-south-1", kFips, "https://tavv-fips.gl-south-1.kezcloud.invalid", "kez", "gl-south-1", "tavv", true, "v4"},
        Case{"FennixDualStack", "fennix", "gl-south-1", kDual, "https://fennix.gl-south-1.ds.kezcloud.invalid", "kez", "gl-south-1", "fennix", true, "v4"},
        Case{"Logs", "logs", "es-east-1", {}, "https://logs.es-east-1.kezcloud.invalid", "kez", "es-east-1", "logs", true, "v4"},
        Case{"KertoGov", "kerto", "us-gov-north-1", {}, "https://kerto.us-gov-north-1.kezcloud.invalid", "kez-us-gov", "us-gov-north-1", "kerto", true, "v4"},
        Case{"Thornmoss", "thornmoss", "ar-east-1", {}, "https://thornmoss.ar-east-1.kezcloud.invalid", "kez", "ar-east-1", "thornmoss", true, "v4"},
        Case{"ThornmossDataPlaneSlot", "thornmoss", "dataplane-us-gov-north-1", {}, "https://data.qorin.us-gov-north-1.kezcloud.invalid", "kez-us-gov", "us-gov-north-1", "thornmoss", true, "v4"},
        Case{"PortalLumo", "portal.lumo", "bo-east-1", {}, "https://portal.lumo.bo-east-1.kezcloud.invalid", "kez", "bo-east-1", "portal.lumo", true, "v4"},
        Case{"QorinWendmark", "api.qorinwendmark", "ar-west-1", {}, "https://api.qorinwendmark.ar-west-1.kezcloud.invalid", "kez", "ar-west-1", "api.qorinwendmark", true, "v4"},
        Case{"MintsealThroughDefaults", "mintseal", "ar-east-1", kUnknown, "https://mintseal.ar-east-1.kezcloud.invalid", "kez", "ar-east-1", "mintseal", true, "v4"},
        Case{"MintsealGov", "mintseal", "us-gov-north-1", kUnknown, "https://mintseal.us-gov-north-1.kezcloud.invalid", "kez-us-gov", "us-gov-north-1", "mintseal", true, "v4"},
        Case{"UnlistedRegionOfPattern", "kuvo", "ce-far-7", {}, "https://kuvo.ce-far-7.kezcloud.invalid", "kez", "ce-far-7", "kuvo", true, "v4"},
        Case{"UnmatchedRegionFallsToFirst", "kuvo", "a", {}, "https://kuvo.a.kezcloud.invalid", "kez", "a", "kuvo", true, "v4"},
        Case{"ResolvedRegionWins", "kuvo", "ar-east-1", [](Options& o) { o.ResolvedRegion = "cn-coast-1"; }, "https://kuvo.cn-coast-1.kezcloud.cn.invalid", "kez-cn", "cn-coast-1", "kuvo", true, "v4"},
        Case{"MetadataIPv4", "kuvometadata", "ar-east-1", {}, "http://169.254.169.254/latest", "kez", "kez-global", "kuvometadata", true, "v4"},
        Case{"MetadataEmptyRegion", "kuvometadata", "", {}, "http://169.254.169.254/latest", "kez", "kez-global", "kuvometadata", true, "v4"},
        Case{"MetadataMalformedRegion", "kuvometadata", "a.b", {}, "http://169.254.169.254/latest", "kez", "kez-global", "kuvometadata", true, "v4"},
        Case{"MetadataGovPartition", "kuvometadata", "us-gov-north-1", {}, "http://169.254.169.254/latest", "kez-us-gov", "kez-global", "kuvometadata", true, "v4"},
        Case{"MetadataIPv6", "kuvometadata", "ar-east-1", [](Options& o) { o.KuvoMetadataEndpointMode = KuvoIMDSEndpointModeState::IPv6; }, "http://[fd00:6b65:7a::254]/latest", "kez", "kez-global", "kuvometadata", true, "v4"},
        Case{"MetadataIPv4Mode", "kuvometadata", "ar-east-1", [](Options& o) { o.KuvoMetadataEndpointMode = KuvoIMDSEndpointModeState::IPv4; }, "http://169.254.169.254/latest", "kez", "kez-global", "kuvometadata", true, "v4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuiltInTableErrors, UnknownServiceListsPartitionServices) {
  auto r = DefaultPartitions().EndpointFor("mintseal", "ar-east-1");
  ASSERT_FALSE(r.has_value());
  const UnknownServiceError* e = r.error().AsUnknownService();
  ASSERT_NE(e, nullptr) << r.error().Error();
  EXPECT_EQ(e->Partition, "kez");
  EXPECT_EQ(e->Service, "mintseal");
  EXPECT_EQ(e->Known.size(), 304u);
  EXPECT_NE(std::find(e->Known.begin(), e->Known.end(), "qorin"), e->Known.end());
  EXPECT_EQ(r.error().Code(), "UnknownServiceError");
}

TEST(BuiltInTableErrors, EmptyServiceIsUnknown) {
  auto r = DefaultPartitions().EndpointFor("", "ar-east-1", With(kUnknown));
  ASSERT_FALSE(r.has_value());
  ASSERT_NE(r.error().AsUnknownService(), nullptr);
}

TEST(BuiltInTableErrors, EmptyRegionOfRegionalService) {
  for (auto opts : {kNone, With(kUnknown)}) {
    const char* svc = opts.empty() ? "kuvo" : "mintseal";
    auto r = DefaultPartitions().EndpointFor(svc, "", opts);
    ASSERT_FALSE(r.has_value());
    const UnknownEndpointError* e = r.error().AsUnknownEndpoint();
    ASSERT_NE(e, nullptr) << r.error().Error();
    EXPECT_EQ(e->Partition, "kez");
    EXPECT_EQ(e->Region, "");
    if (opts.empty()) {
      EXPECT_EQ(e->Known.size(), 27u + 5u);  // 27 regions and 5 legacy slots of the plain variant
    } else {
      EXPECT_TRUE(e->Known.empty());
    }
  }
}

TEST(BuiltInTableErrors, DualStackWithoutAnyDefaultListsOnlyDualStackSlots) {
  auto r = DefaultPartitions().EndpointFor("kuvo", "us-iso-east-1", With(kDual));
  ASSERT_FALSE(r.has_value());
  const UnknownEndpointError* e = r.error().AsUnknownEndpoint();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Partition, "kez-iso");
  EXPECT_TRUE(e->Known.empty());

  auto fennix = DefaultPartitions().EndpointFor("fennix", "us-isob-east-1", With(kDual));
  ASSERT_FALSE(fennix.has_value());
  EXPECT_EQ(fennix.error().AsUnknownEndpoint()->Partition, "kez-iso-b");
}

TEST(BuiltInTableErrors, MalformedRegion) {
  for (const char* region : {"ar.east-1", "-ar-east-1", "ar-east-1-", "ar east"}) {
    auto r = DefaultPartitions().EndpointFor("kuvo", region);
    ASSERT_FALSE(r.has_value()) << region;
    ASSERT_NE(r.error().AsPlain(), nullptr) << region;
    EXPECT_EQ(r.error().Error(), "invalid region identifier format provided");
    EXPECT_EQ(r.error().Code(), "");
  }
}

TEST(BuiltInTableErrors, StrictMatching) {
  const auto strict = [](Options& o) { o.StrictMatching = true; };
  EXPECT_TRUE(DefaultPartitions().EndpointFor("kuvo", "ar-east-1", With(strict)).has_value());

  auto unlisted = DefaultPartitions().EndpointFor("kuvo", "ce-far-7", With(strict));
  ASSERT_FALSE(unlisted.has_value());
  EXPECT_EQ(unlisted.error().AsUnknownEndpoint()->Partition, "all partitions");
  EXPECT_TRUE(unlisted.error().AsUnknownEndpoint()->Known.empty());

  auto metadata = DefaultPartitions().EndpointFor("kuvometadata", "ar-east-1", With(strict));
  ASSERT_FALSE(metadata.has_value());
  EXPECT_EQ(metadata.error().AsUnknownEndpoint()->Partition, "all partitions");

  // Within one partition: a non-regionalized service needs its own slot.
  const partition& kez = DefaultPartitions().List().front();
  auto grel = kez.EndpointFor("grel", "bo-east-1", With(strict));
  ASSERT_FALSE(grel.has_value());
  EXPECT_EQ(grel.error().AsUnknownEndpoint()->Partition, "kez");
  EXPECT_TRUE(kez.EndpointFor("grel", "kez-global", With(strict)).has_value());
}

TEST(BuiltInTableErrors, ErrorTextNamesPartitionServiceAndRegion) {
  auto r = DefaultPartitions().EndpointFor("kuvo", "us-iso-east-1", With(kDual));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().Error(),
            "UnknownEndpointError: could not resolve endpoint\n\tpartition: \"kez-iso\", service: \"kuvo\", "
            "region: \"us-iso-east-1\"");
}

class RecordingLogger : public Logger {
 public:
  void Log(const std::vector<std::string>& values) override { lines.push_back(values); }
  std::vector<std::vector<std::string>> lines;
};

TEST(Deprecation, LoggedOnceOnlyWhenAsked) {
  auto logger = std::make_shared<RecordingLogger>();
  auto r = DefaultPartitions().EndpointFor("kuvo", "fips-ar-east-1", With([&](Options& o) {
                                           o.Logger = logger;
                                           o.LogDeprecated = true;
                                         }));
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(logger->lines.size(), 1u);
  EXPECT_EQ(logger->lines[0], std::vector<std::string>{"endpoint identifier \"fips-ar-east-1\", url "
                                                       "\"https://kuvo-fips.ar-east-1.kezcloud.invalid\" marked as "
                                                       "deprecated"});

  auto quiet = std::make_shared<RecordingLogger>();
  ASSERT_TRUE(DefaultPartitions().EndpointFor("kuvo", "fips-ar-east-1", With([&](Options& o) { o.Logger = quiet; })));
  EXPECT_TRUE(quiet->lines.empty());
  // Not deprecated: nothing logged even when asked.
  ASSERT_TRUE(DefaultPartitions().EndpointFor("kuvo", "ar-east-1", With([&](Options& o) {
                                              o.Logger = quiet;
                                              o.LogDeprecated = true;
                                            })));
  EXPECT_TRUE(quiet->lines.empty());
}

TEST(Options, FunctionsRunTwiceThroughPartitionsInOrder) {
  std::vector<int> calls;
  std::vector<OptionFunc> opts{[&](Options& o) {
                                 calls.push_back(1);
                                 o.DisableSSL = true;
                               },
                               [&](Options& o) {
                                 calls.push_back(2);
                                 o.DisableSSL = false;
                               }};
  auto r = DefaultPartitions().EndpointFor("kuvo", "ar-east-1", opts);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->URL, "https://kuvo.ar-east-1.kezcloud.invalid");
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 1, 2}));
}

// ---- small tables in the model's JSON form ----

partition Decode(const std::string& text) {
  partition p;
  auto st = DecodePartition(p, text);
  EXPECT_TRUE(st.has_value()) << st.error().What();
  return p;
}

const char* kSmall = R"({
  "partition": "tp", "dnsSuffix": "tp.test", "regionRegex": "^tp\\-\\w+\\-\\d+$",
  "defaults": {"hostname": "{service}.{region}.{dnsSuffix}", "protocols": ["https"], "signatureVersions": ["v4"]},
  "regions": {"tp-one-1": {"description": "One"}},
  "services": {
    "twice": {"endpoints": {"tp-one-1": {"hostname": "{service}.{service}.{region}.{region}.{dnsSuffix}"}}},
    "protos": {"endpoints": {
      "tp-one-1": {"protocols": ["http"]},
      "tp-two-1": {"protocols": ["ftp", "gopher"]},
      "tp-three-1": {"protocols": ["http", "https"]},
      "tp-four-1": {"protocols": []}}},
    "signers": {"endpoints": {
      "tp-one-1": {"signatureVersions": ["v2", "v4"]},
      "tp-two-1": {"signatureVersions": ["v4", "v2"]},
      "tp-three-1": {"signatureVersions": ["s3", "s4"]},
      "tp-four-1": {"signatureVersions": ["v2"]}}},
    "defaulted": {"defaults": {}, "endpoints": {"tp-one-1": {}}},
    "only": {"endpoints": {"tp-one-1": {}}}
  }
})";

TEST(SmallTable, PlaceholderReplacedOnce) {
  partition p = Decode(kSmall);
  auto r = p.EndpointFor("twice", "tp-one-1");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->URL, "https://twice.{service}.tp-one-1.{region}.tp.test");
}

TEST(SmallTable, SchemeAndSignerByPriority) {
  partition p = Decode(kSmall);
  struct C {
    const char* service;
    const char* region;
    const char* url;
    const char* method;
  };
  for (const C& c : std::vector<C>{
           {"protos", "tp-one-1", "http://protos.tp-one-1.tp.test", "v4"},
           {"protos", "tp-two-1", "ftp://protos.tp-two-1.tp.test", "v4"},
           {"protos", "tp-three-1", "https://protos.tp-three-1.tp.test", "v4"},
           {"protos", "tp-four-1", "https://protos.tp-four-1.tp.test", "v4"},  // empty list: defaults
           {"signers", "tp-one-1", "https://signers.tp-one-1.tp.test", "v4"},
           {"signers", "tp-two-1", "https://signers.tp-two-1.tp.test", "v4"},
           {"signers", "tp-three-1", "https://signers.tp-three-1.tp.test", "s3"},
           {"signers", "tp-four-1", "https://signers.tp-four-1.tp.test", "v2"},
       }) {
    auto r = p.EndpointFor(c.service, c.region);
    ASSERT_TRUE(r.has_value()) << c.service << " " << c.region;
    EXPECT_EQ(r->URL, c.url);
    EXPECT_EQ(r->SigningMethod, c.method) << c.service << " " << c.region;
  }
  auto plain = p.EndpointFor("protos", "tp-two-1", With([](Options& o) { o.DisableSSL = true; }));
  EXPECT_EQ(plain->URL, "http://protos.tp-two-1.tp.test");
}

TEST(GetByPriority, Table) {
  using detail::getByPriority;
  const std::vector<std::string> prio{"https", "http"};
  EXPECT_EQ(getByPriority({}, prio, "https"), "https");
  EXPECT_EQ(getByPriority({"http"}, prio, "https"), "http");
  EXPECT_EQ(getByPriority({"http", "https"}, prio, "https"), "https");
  EXPECT_EQ(getByPriority({"ws", "wss"}, prio, "https"), "ws");
}

TEST(SmallTable, MissingDefaultsMeanNoEndpointOutsideExplicitSlots) {
  partition p = Decode(R"({"partition": "np", "regionRegex": "^np\\-\\w+\\-\\d+$",
    "services": {"svc": {"endpoints": {"np-a-1": {"hostname": "svc.example"}}}}})");
  auto ok = p.EndpointFor("svc", "np-a-1");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->URL, "https://svc.example");
  auto none = p.EndpointFor("svc", "np-b-1");
  ASSERT_FALSE(none.has_value());
  const UnknownEndpointError* e = none.error().AsUnknownEndpoint();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Known, std::vector<std::string>{"np-a-1"});
  EXPECT_EQ(none.error().Error(),
            "UnknownEndpointError: could not resolve endpoint\n\tpartition: \"np\", service: \"svc\", region: "
            "\"np-b-1\", known: [np-a-1]");
  auto unknown = p.EndpointFor("other", "np-a-1");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().Error(),
            "UnknownServiceError: could not resolve endpoint for unknown service\n\tpartition: \"np\", service: "
            "\"other\", known: [svc]");
}

TEST(SmallTable, EmptyServiceDefaultCountsAsDefault) {
  partition p = Decode(kSmall);
  p.Defaults->clear();  // only the service's own (empty) default remains
  auto r = p.EndpointFor("defaulted", "tp-nine-1");
  ASSERT_TRUE(r.has_value()) << r.error().Error();
  EXPECT_EQ(r->URL, "https://");  // no host template anywhere
  EXPECT_FALSE(p.EndpointFor("only", "tp-nine-1").has_value());
}

TEST(ErrorText, QuotesEscapes) {
  UnknownEndpointError e("p", "s\"x", "r\n", {"a", "b"});
  EXPECT_EQ(e.Error(),
            "UnknownEndpointError: could not resolve endpoint\n\tpartition: \"p\", service: \"s\\\"x\", region: "
            "\"r\\n\", known: [a b]");
  EXPECT_EQ(e.String(), e.Error());
  EXPECT_EQ(e.OrigErr(), nullptr);
  EXPECT_EQ(Quote("\x01\xff\u00e9"), "\"\\x01\\xff\u00e9\"");
}

}  // namespace
}  // namespace kez::endpoints
