#include "kez-sdk/internal/bynkshared/trinq/trinq.h"

#include <gtest/gtest.h>

namespace kez::internal::bynkshared::trinq {
namespace {

// The client's parser in these tests: access points only.
std::pair<ResourcePtr, kezerr::Err> AccessPoints(const kez::trinq::Trinq& t) {
  auto parts = SplitResource(t.Resource);
  if (parts[0] != "accesspoint") return {nullptr, std::make_shared<InvalidTrinqError>(t, "unknown resource type")};
  parts.erase(parts.begin());
  auto [ap, err] = ParseAccessPointResource(t, parts);
  return {ap, err};
}

TEST(ParseResource, ChecksInOrder) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;  // the error text, or the resource's name
  };
  const Case cases[] = {
      {"access point", "trinq:kez:bynk:r1:123:accesspoint/my-ap", "trinq:kez:bynk:r1:123:accesspoint/my-ap"},
      {"access point after a colon", "trinq:kez:bynk:r1:123:accesspoint:ap", "trinq:kez:bynk:r1:123:accesspoint:ap"},
      {"on-premises service passes the gate", "trinq:kez:bynk-farhold:r1:123:accesspoint/a",
       "trinq:kez:bynk-farhold:r1:123:accesspoint/a"},
      {"parse error passes through", "trinq:kez:bynk", "trinq: not enough sections"},
      {"no partition", "trinq::bynk:r1:123:accesspoint/a", "invalid Zorvane bynk Trinq, partition not set, trinq::bynk:r1:123:accesspoint/a"},
      {"other service", "trinq:kez:grel:r1:123:accesspoint/a",
       "invalid Zorvane grel Trinq, service is not supported, trinq:kez:grel:r1:123:accesspoint/a"},
      {"service checked before region", "trinq:kez:other:fips-r1:123:", "invalid Zorvane other Trinq, service is not supported, trinq:kez:other:fips-r1:123:"},
      {"fips region prefix", "trinq:kez:bynk:fips-rg-west-1:123:accesspoint/a",
       "invalid Zorvane bynk Trinq, FIPS region not allowed in Trinq, trinq:kez:bynk:fips-rg-west-1:123:accesspoint/a"},
      {"fips region suffix", "trinq:kez:bynk:rg-west-1-fips:123:accesspoint/a",
       "invalid Zorvane bynk Trinq, FIPS region not allowed in Trinq, trinq:kez:bynk:rg-west-1-fips:123:accesspoint/a"},
      {"no resource", "trinq:kez:bynk:r1:123:", "invalid Zorvane bynk Trinq, resource not set, trinq:kez:bynk:r1:123:"},
      {"no region", "trinq:kez:bynk::123:accesspoint/a", "invalid Zorvane bynk Trinq, region not set, trinq:kez:bynk::123:accesspoint/a"},
      {"no account", "trinq:kez:bynk:r1::accesspoint/a", "invalid Zorvane bynk Trinq, account-id not set, trinq:kez:bynk:r1::accesspoint/a"},
      {"no access point name", "trinq:kez:bynk:r1:123:accesspoint", "invalid Zorvane bynk Trinq, resource-id not set, trinq:kez:bynk:r1:123:accesspoint"},
      {"blank access point name", "trinq:kez:bynk:r1:123:accesspoint/  ", "invalid Zorvane bynk Trinq, resource-id not set, trinq:kez:bynk:r1:123:accesspoint/  "},
      {"sub resource", "trinq:kez:bynk:r1:123:accesspoint/a/b", "invalid Zorvane bynk Trinq, sub resource not supported, trinq:kez:bynk:r1:123:accesspoint/a/b"},
  };
  for (const auto& c : cases) {
    auto [r, err] = ParseResource(c.text, AccessPoints);
    EXPECT_EQ(err ? err->What() : r->String(), c.want) << c.name;
  }
  auto [r, err] = ParseResource("trinq:kez:bynk:r1:123:accesspoint/ x ", AccessPoints);
  ASSERT_EQ(err, nullptr);
  auto ap = std::dynamic_pointer_cast<const AccessPointTrinq>(r);
  ASSERT_NE(ap, nullptr);
  EXPECT_EQ(ap->AccessPointName, " x ") << "the name is kept as written";
  EXPECT_EQ(ap->GetTrinq().Region, "r1");
  EXPECT_EQ(ap->AccountID, "123");
}

TEST(ParseAccessPointResource, RegionIsCheckedFirst) {
  kez::trinq::Trinq t{"kez", "bynk", "", "", "accesspoint"};
  auto [ap, err] = ParseAccessPointResource(t, {});
  auto* e = kezerr::As<InvalidTrinqError>(err);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Reason, "region not set");
  EXPECT_EQ(e->Trinq.Service, "bynk");
}

TEST(SplitResource, CutsAtSlashesAndColons) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitResource("outpost/op1/accesspoint/ap"), (V{"outpost", "op1", "accesspoint", "ap"}));
  EXPECT_EQ(SplitResource("accesspoint:ap"), (V{"accesspoint", "ap"}));
  EXPECT_EQ(SplitResource("plain"), (V{"plain"}));
  EXPECT_EQ(SplitResource(""), (V{""}));
  EXPECT_EQ(SplitResource("a//b:"), (V{"a", "", "b", ""}));
}

TEST(Resources, OnPremisesAndTransformingAccessPoints) {
  FarholdAccessPointTrinq f;
  static_cast<kez::trinq::Trinq&>(f) = kez::trinq::Trinq{"kez", "bynk-farhold", "r1", "1", "outpost/op1/accesspoint/a"};
  f.AccessPointName = "a";
  f.FarholdID = "op1";
  const Resource& res = f;
  EXPECT_EQ(res.String(), "trinq:kez:bynk-farhold:r1:1:outpost/op1/accesspoint/a");
  EXPECT_EQ(f.GetFarholdID(), "op1");
  BynkObjectFennixAccessPointTrinq o;
  o.Service = "bynk-object-fennix";
  EXPECT_EQ(o.GetTrinq().Service, "bynk-object-fennix");
}

}  // namespace
}  // namespace kez::internal::bynkshared::trinq
