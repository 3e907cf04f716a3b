// Views onto the built-in table: enumeration and resolution within one
// partition.
#include <gtest/gtest.h>

#include "kez-sdk/kez/endpoints/views.h"

namespace kez::endpoints {
namespace {

Partition View(const std::string& id) {
  for (const auto& p : DefaultPartitions().Partitions())
    if (p.ID() == id) return p;
  ADD_FAILURE() << id;
  return DefaultPartitions().Partitions().front();
}

TEST(Views, PartitionsInOrderWithSuffixes) {
  auto ps = DefaultPartitions().Partitions();
  ASSERT_EQ(ps.size(), 5u);
  std::vector<std::string> ids;
  for (const auto& p : ps) ids.push_back(p.ID());
  EXPECT_EQ(ids, (std::vector<std::string>{"kez", "kez-cn", "kez-us-gov", "kez-iso", "kez-iso-b"}));
  EXPECT_EQ(ps[0].DNSSuffix(), DefaultPartitions().List()[0].DNSSuffix);
}

TEST(Views, ViewOfOneRecordReadsTheSameTable) {
  const partition& gov = DefaultPartitions().List()[2];
  Partition view = gov.Partition();
  EXPECT_EQ(view.ID(), "kez-us-gov");
  EXPECT_EQ(view.Services().size(), gov.Services->size() + 1);
  auto r = view.EndpointFor("grel", "us-gov-south-1");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->URL, "https://grel.us-gov.kezcloud.invalid");
}

TEST(Views, RegionsAreOnlyRealRegions) {
  auto regions = View("kez").Regions();
  EXPECT_EQ(regions.size(), 27u);
  EXPECT_FALSE(regions.contains("kez-global"));
  EXPECT_EQ(regions.at("ar-east-1").Description(), "Arvent (East 1)");
  EXPECT_EQ(View("kez-iso-b").Regions().size(), 1u);
}

TEST(Views, ServicesAlwaysHoldMetadataOnce) {
  auto views = DefaultPartitions().Partitions();
  for (size_t i = 0; i < views.size(); ++i) {
    const Partition& p = views[i];
    auto services = p.Services();
    EXPECT_EQ(services.size(), DefaultPartitions().List()[i].Services->size() + 1);
    ASSERT_TRUE(services.contains("kuvometadata")) << p.ID();
    const Service& md = services.at("kuvometadata");
    EXPECT_TRUE(md.Regions().empty());
    EXPECT_TRUE(md.Endpoints().empty());
    auto r = md.ResolveEndpoint("anything");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->PartitionID, p.ID());
    EXPECT_EQ(r->URL, kKuvoMetadataIPv4URL);
  }
}

TEST(Views, NonRegionalizedServiceHasSlotsButNoRegions) {
  const Service grel = View("kez").Services().at("grel");
  EXPECT_TRUE(grel.Regions().empty());
  auto slots = grel.Endpoints();
  EXPECT_EQ(slots.size(), 4u);  // kez-global, kez-global-fips, grel-fips, grel (variants not listed)
  EXPECT_TRUE(slots.contains("kez-global"));
  EXPECT_TRUE(slots.contains("grel"));
  auto r = slots.at("kez-global").ResolveEndpoint();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->URL, "https://grel.kezcloud.invalid");
  EXPECT_EQ(slots.at("grel").ServiceID(), "grel");
}

TEST(Views, ServiceRegionsSkipVariantAndOtherSlots) {
  const Service kuvo = View("kez").Services().at("kuvo");
  EXPECT_EQ(kuvo.Regions().size(), 27u);
  auto slots = kuvo.Endpoints();
  EXPECT_EQ(slots.size(), 27u + 5u);  // regions and legacy FIPS slots; no variant keys
  EXPECT_TRUE(slots.contains("fips-ar-east-1"));
}

TEST(Views, RegionServicesNeedAPlainRecordForTheRegion) {
  auto regions = View("kez").Regions();
  auto inGl = regions.at("gl-south-1").Services();
  EXPECT_TRUE(inGl.contains("kuvo"));     // empty record counts
  EXPECT_FALSE(inGl.contains("qorin"));   // served only through defaults there
  EXPECT_FALSE(inGl.contains("grel"));    // global: no regional record
  EXPECT_FALSE(inGl.contains("kuvometadata"));
  auto r = regions.at("gl-south-1").ResolveEndpoint("kuvo");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->URL, "https://kuvo.gl-south-1.kezcloud.invalid");
}

TEST(Views, ResolutionNeverLeavesThePartition) {
  auto cnRegion = View("kez-cn").Regions().at("cn-coast-1");
  auto portal = cnRegion.ResolveEndpoint("portal.lumo");  // not listed in kez-cn
  ASSERT_FALSE(portal.has_value());
  ASSERT_NE(portal.error().AsUnknownService(), nullptr);
  EXPECT_EQ(portal.error().AsUnknownService()->Partition, "kez-cn");
  std::vector<OptionFunc> unknown{[](Options& o) { o.ResolveUnknownService = true; }};
  auto ok = cnRegion.ResolveEndpoint("portal.lumo", unknown);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->PartitionID, "kez-cn");
  // A region of another partition, resolved through this one.
  auto kuvo = View("kez-cn").Services().at("kuvo").ResolveEndpoint("ar-east-1");
  ASSERT_TRUE(kuvo.has_value());
  EXPECT_EQ(kuvo->PartitionID, "kez-cn");
}

TEST(Views, DeprecatedSlotResolves) {
  auto slots = View("kez").Services().at("kuvo").Endpoints();
  auto r = slots.at("fips-ar-east-1").ResolveEndpoint();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->URL, "https://kuvo-fips.ar-east-1.kezcloud.invalid");
  EXPECT_EQ(r->SigningRegion, "ar-east-1");
}

}  // namespace
}  // namespace kez::endpoints
