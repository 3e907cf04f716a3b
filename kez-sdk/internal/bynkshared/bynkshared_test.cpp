#include "kez-sdk/internal/bynkshared/bynkshared.h"

#include <gtest/gtest.h>

namespace kez::internal::bynkshared {
namespace {

trinq::ResourcePtr AccessPoint() {
  return std::make_shared<const trinq::AccessPointTrinq>(kez::trinq::Trinq{"kez", "bynk", "r1", "123", "accesspoint/ap"},
                                                        "ap");
}

TEST(Errors, TextsAndCodes) {
  const std::string name = "trinq:kez:bynk:r1:123:accesspoint/ap";
  auto cause = kezerr::Plain("bad name");
  struct Case {
    const char* name;
    kezerr::Err err;
    std::string code, text;
  };
  const Case cases[] = {
      {"invalid without a resource", NewInvalidTrinqError(nullptr, nullptr), "InvalidTrinqError",
       "InvalidTrinqError: invalid Trinq"},
      {"invalid with resource and cause", NewInvalidTrinqError(AccessPoint(), cause), "InvalidTrinqError",
       "InvalidTrinqError: invalid Trinq\n\tTrinq: " + name + "\ncaused by: bad name"},
      {"partition", NewClientPartitionMismatchError(AccessPoint(), "kez-cn", "r2", nullptr), "ConfigurationError",
       "ConfigurationError: client partition does not match provided Trinq partition\n\tTrinq: " + name +
           ", client partition: kez-cn, client region: r2"},
      {"region", NewClientRegionMismatchError(AccessPoint(), "kez", "", nullptr), "ConfigurationError",
       "ConfigurationError: client region does not match provided Trinq region\n\tTrinq: " + name +
           ", client partition: kez, client region: "},
      {"endpoint", NewFailedToResolveEndpointError(AccessPoint(), "kez", "r1", cause), "ConfigurationError",
       "ConfigurationError: endpoint resolver failed to find an endpoint for the provided Trinq region\n\tTrinq: " +
           name + ", client partition: kez, client region: r1\ncaused by: bad name"},
      {"fips", NewFIPSConfigurationError(AccessPoint(), "kez", "r1", nullptr), "ConfigurationError",
       "ConfigurationError: use of Trinq is not supported when client or request is configured for FIPS\n\tTrinq: " +
           name + ", client partition: kez, client region: r1"},
      {"accelerate", NewClientConfiguredForAccelerateError(AccessPoint(), "kez", "r1", nullptr), "ConfigurationError",
       "ConfigurationError: client configured for Bynk Accelerate but is not supported with resource Trinq\n\tTrinq: " +
           name + ", client partition: kez, client region: r1"},
      {"dual stack", NewClientConfiguredForDualStackError(AccessPoint(), "kez", "r1", nullptr), "ConfigurationError",
       "ConfigurationError: client configured for Bynk Dual-stack but is not supported with resource Trinq\n\tTrinq: " +
           name + ", client partition: kez, client region: r1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kezerr::CodeOf(c.err), c.code) << c.name;
    EXPECT_EQ(c.err->What(), c.text) << c.name;
  }
}

TEST(ResourceRequest, PartitionAndRegion) {
  auto op = std::make_shared<request::Operation>();
  client::metadata::ClientInfo info;
  info.Endpoint = "https://bynk.example";
  info.SigningRegion = "r1";
  auto r = request::New(kez::Config{}, info, request::Handlers{}, nullptr, op, nullptr, nullptr);
  ResourceRequest rr{r.get(), AccessPoint()};
  EXPECT_FALSE(rr.IsCrossPartition()) << "a client without a partition id never crosses partitions";
  EXPECT_FALSE(rr.IsCrossRegion());
  EXPECT_FALSE(rr.AllowCrossRegion());
  r->ClientInfo.PartitionID = "kez";
  EXPECT_FALSE(rr.IsCrossPartition());
  r->ClientInfo.PartitionID = "kez-cn";
  EXPECT_TRUE(rr.IsCrossPartition());
  r->ClientInfo.SigningRegion = "R1";
  EXPECT_TRUE(rr.IsCrossRegion()) << "regions compare exactly";
  r->Config.WithBynkUseTrinqRegion(true);
  EXPECT_TRUE(rr.AllowCrossRegion());
  EXPECT_TRUE(IsCrossRegion(*r, "r2"));
}

}  // namespace
}  // namespace kez::internal::bynkshared
