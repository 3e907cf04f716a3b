// The sorted record container of a service and the record merge.
#include <gtest/gtest.h>

#include "kez-sdk/kez/endpoints/model.h"

namespace kez::endpoints {
namespace {

endpoint Host(std::string h) {
  endpoint e;
  e.Hostname = std::move(h);
  return e;
}

TEST(ServiceEndpoints, FindsWhateverTheInsertionOrder) {
  serviceEndpoints m;
  const std::vector<endpointKey> keys{{"zz-9", 0},       {"a-1", fipsVariant}, {"a-1", 0},
                                      {"fips-a-1", 0},   {"b", 0},             {"a-1", dualStackVariant},
                                      {"kez-global", 0}, {"a-2", 0}};
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_TRUE(m.emplace(keys[i], Host("h" + std::to_string(i))));
  }
  ASSERT_EQ(m.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    auto it = m.find(keys[i]);
    ASSERT_NE(it, m.end()) << keys[i].Region;
    EXPECT_EQ(it->second.Hostname, "h" + std::to_string(i));
  }
  EXPECT_FALSE(m.contains(endpointKeyView{"a-1", fipsVariant | dualStackVariant}));
  EXPECT_FALSE(m.contains(endpointKeyView{"a-3", 0}));
  EXPECT_FALSE(m.contains(endpointKeyView{"", 0}));

  // emplace keeps, insert_or_assign replaces.
  EXPECT_FALSE(m.emplace(endpointKey{"a-1", 0}, Host("new")));
  EXPECT_EQ(m.at(endpointKey{"a-1", 0}).Hostname, "h2");
  m.insert_or_assign(endpointKey{"a-1", 0}, Host("new"));
  EXPECT_EQ(m.at(endpointKey{"a-1", 0}).Hostname, "new");
  EXPECT_EQ(m.size(), keys.size());

  // Equal content compares equal whatever the insertion order.
  serviceEndpoints reversed;
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) reversed.insert_or_assign(*it, m.at(*it));
  EXPECT_TRUE(reversed == m);
}

TEST(Endpoint, MergeInOverlaysSetFieldsOnly) {
  endpoint base = Host("h");
  base.Protocols = {"http", "https"};
  base.CredentialScope = {"r", "s"};
  base.DNSSuffix = "d";
  base.SignatureVersions = {"v2"};
  base.SSLCommonName = "cn";
  base.Deprecated = boxedBool::True;
  endpoint over;
  over.Protocols = {"https"};
  over.CredentialScope = {"", "s2"};
  over.Deprecated = boxedBool::False;
  endpoint merged = base;
  merged.mergeIn(over);
  EXPECT_EQ(merged.Hostname, "h");
  EXPECT_EQ(merged.Protocols, std::vector<std::string>{"https"});  // replaced whole
  EXPECT_EQ(merged.CredentialScope, (credentialScope{"r", "s2"}));
  EXPECT_EQ(merged.DNSSuffix, "d");
  EXPECT_EQ(merged.SignatureVersions, std::vector<std::string>{"v2"});
  EXPECT_EQ(merged.SSLCommonName, "cn");
  EXPECT_EQ(merged.Deprecated, boxedBool::False);
  endpoint same = base;
  same.mergeIn(endpoint{});
  EXPECT_EQ(same, base);
}

}  // namespace
}  // namespace kez::endpoints
