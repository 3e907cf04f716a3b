// The built-in table: its sizes and kinds of entries, the shapes of the
// services this system calls, and that it equals its data file decoded by
// the model's JSON decoders (the generator and the decoders agree).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "kez-sdk/kez/endpoints/model_json.h"
#include "kez-sdk/kez/endpoints/resolver.h"
#include "kez-sdk/kez/endpoints/views.h"

namespace kez::endpoints {
namespace {

const std::vector<partition>& Parts() { return DefaultPartitions().List(); }

const partition& Part(const std::string& id) {
  for (const auto& p : Parts())
    if (p.ID == id) return p;
  ADD_FAILURE() << "no partition " << id;
  return Parts().front();
}

std::string VariantName(endpointVariant v) {
  if (v == 0) return "plain";
  if (v == fipsVariant) return "fips";
  if (v == dualStackVariant) return "ds";
  if (v == (fipsVariant | dualStackVariant)) return "fds";
  return "other";
}

std::set<std::string> Fields(const endpoint& e) {
  std::set<std::string> f;
  if (!e.Hostname.empty()) f.insert("hostname");
  if (!e.Protocols.empty()) f.insert("protocols");
  if (!e.CredentialScope.Region.empty()) f.insert("scopeRegion");
  if (!e.CredentialScope.Service.empty()) f.insert("scopeService");
  if (!e.DNSSuffix.empty()) f.insert("dnsSuffix");
  if (!e.SignatureVersions.empty()) f.insert("signatureVersions");
  if (!e.SSLCommonName.empty()) f.insert("sslCommonName");
  if (e.Deprecated != boxedBool::Unset) f.insert("deprecated");
  return f;
}

using F = std::set<std::string>;

bool IsLegacyFipsSlot(const std::string& key) {
  return key.starts_with("fips-") || (key.size() > 5 && key.ends_with("-fips"));
}

// The kind of an endpoint record, by its key and the fields it sets.
std::string RecordKind(const partition& p, const endpointKey& key, const endpoint& e) {
  F f = Fields(e);
  endpointVariant v = key.Variant;
  if (IsLegacyFipsSlot(key.Region)) {
    if (v != 0) return "?legacy-variant";
    if (f == F{"hostname", "scopeRegion", "deprecated"}) return "legacy:host,scope,dep";
    if (f == F{"deprecated"}) return "legacy:dep";
    if (f == F{"hostname", "scopeService", "deprecated"}) return "legacy:host,service,dep";
    if (f == F{"hostname", "scopeRegion", "signatureVersions", "deprecated"}) return "legacy:host,scope,sigv,dep";
    return "?legacy";
  }
  if (key.Region == p.ID + "-global") {
    if (f == F{"hostname", "scopeRegion"} && (v == 0 || v == fipsVariant)) return "global:" + VariantName(v);
    if (v == 0 && (f == F{"hostname"} || f == F{"hostname", "scopeRegion", "protocols"} ||
                   f == F{"hostname", "scopeRegion", "signatureVersions"} ||
                   f == F{"hostname", "scopeRegion", "scopeService"}))
      return "global:other";
    return "?global";
  }
  if (p.Regions->contains(key.Region)) {
    if (f == F{"hostname", "scopeRegion", "signatureVersions"}) return "region:host,scope,sigv:" + VariantName(v);
    if (v == 0 && f.empty()) return "region:plain:none";
    if (v == fipsVariant && f == F{"hostname"}) return "region:fips:host";
    if (v == 0 && f == F{"hostname", "scopeRegion"}) return "region:plain:host,scope";
    if (v == dualStackVariant && f == F{"hostname"}) return "region:ds:host";
    if (v == 0 && f == F{"hostname"}) return "region:plain:host";
    if (v == fipsVariant && f == F{"hostname", "scopeRegion"}) return "region:fips:host,scope";
    if (v == 0 && f == F{"protocols"}) return "region:plain:protocols";
    if (v == fipsVariant && f.empty()) return "region:fips:none";
    return "region:other";
  }
  return v == 0 || v == fipsVariant ? "other-key" : "?other-key";
}

std::string DefaultKind(endpointVariant v, const endpoint& e) {
  std::string s = VariantName(v) + ":";
  bool first = true;
  for (const auto& f : Fields(e)) {
    s += (first ? "" : ",") + f;
    first = false;
  }
  return s;
}

TEST(TableSizes, PerPartition) {
  struct Want {
    const char* id;
    size_t services, records, plain, fips, ds, fds, deprecated, defaults, servicesWithDefaults, partitionEndpoints,
        regions, partitionDefaults;
  };
  for (const Want& w : std::vector<Want>{
           {"kez", 304, 6241, 5377, 701, 148, 15, 769, 71, 54, 19, 27, 4},
           {"kez-cn", 132, 272, 250, 8, 14, 0, 8, 33, 28, 9, 2, 4},
           {"kez-us-gov", 158, 724, 505, 205, 12, 2, 235, 90, 51, 5, 2, 4},
           {"kez-iso", 65, 123, 116, 7, 0, 0, 10, 9, 8, 3, 2, 2},
           {"kez-iso-b", 54, 64, 60, 4, 0, 0, 7, 12, 11, 3, 1, 2},
       }) {
    const partition& p = Part(w.id);
    std::map<std::string, size_t> n;
    for (const auto& [id, s] : *p.Services) {
      EXPECT_FALSE(s.Endpoints.empty()) << w.id << " " << id;
      if (!s.PartitionEndpoint.empty()) n["pe"]++;
      if (!s.Defaults.empty()) n["svcdef"]++;
      n["defaults"] += s.Defaults.size();
      for (const auto& [key, e] : s.Endpoints) {
        n["records"]++;
        n[VariantName(key.Variant)]++;
        if (e.Deprecated == boxedBool::True) n["dep"]++;
        EXPECT_NE(e.Deprecated, boxedBool::False) << id << " " << key.Region;
        EXPECT_TRUE(e.DNSSuffix.empty()) << id << " " << key.Region;
      }
      for (const auto& [key, e] : s.Defaults) EXPECT_EQ(key.ServiceVariant, 0u);
    }
    EXPECT_EQ(p.Services->size(), w.services) << w.id;
    EXPECT_EQ(n["records"], w.records) << w.id;
    EXPECT_EQ(n["plain"], w.plain) << w.id;
    EXPECT_EQ(n["fips"], w.fips) << w.id;
    EXPECT_EQ(n["ds"], w.ds) << w.id;
    EXPECT_EQ(n["fds"], w.fds) << w.id;
    EXPECT_EQ(n["other"], 0u) << w.id;
    EXPECT_EQ(n["dep"], w.deprecated) << w.id;
    EXPECT_EQ(n["defaults"], w.defaults) << w.id;
    EXPECT_EQ(n["svcdef"], w.servicesWithDefaults) << w.id;
    EXPECT_EQ(n["pe"], w.partitionEndpoints) << w.id;
    EXPECT_EQ(p.Regions->size(), w.regions) << w.id;
    EXPECT_EQ(p.Defaults->size(), w.partitionDefaults) << w.id;
    for (const auto& [id, r] : *p.Regions) EXPECT_TRUE(p.RegionRegex.MatchString(id)) << id;
  }
}

TEST(TableSizes, ServiceKinds) {
  std::map<std::string, size_t> n;
  std::map<std::string, size_t> globalsPerPartition;
  for (const auto& p : Parts()) {
    for (const auto& [id, s] : *p.Services) {
      bool pe = !s.PartitionEndpoint.empty();
      if (s.IsRegionalized == boxedBool::True) n["isRegionalized=true"]++;
      if (pe && s.IsRegionalized == boxedBool::False) {
        n["global"]++;
        globalsPerPartition[p.ID]++;
        EXPECT_EQ(s.PartitionEndpoint, p.ID + "-global") << id;
        EXPECT_TRUE(s.Endpoints.contains(endpointKey{s.PartitionEndpoint, 0})) << id;
      } else if (pe) {
        n["regional-with-global"]++;
        // bynk reaches its slot through the legacy global region instead.
        if (id != "bynk") {
          EXPECT_TRUE(detail::allowLegacyEmptyRegion(id)) << id;
        }
      } else if (s.IsRegionalized == boxedBool::False) {
        n["non-regionalized-without-pe"]++;
        EXPECT_EQ(p.ID, "kez");
      } else {
        n["regional"]++;
      }
    }
  }
  EXPECT_EQ(n["regional"], 673u);
  EXPECT_EQ(n["global"], 32u);
  EXPECT_EQ(n["regional-with-global"], 7u);
  EXPECT_EQ(n["non-regionalized-without-pe"], 1u);
  EXPECT_EQ(n["isRegionalized=true"], 7u);
  EXPECT_EQ(globalsPerPartition, (std::map<std::string, size_t>{
                                     {"kez", 16}, {"kez-cn", 8}, {"kez-us-gov", 4}, {"kez-iso", 2}, {"kez-iso-b", 2}}));
}

TEST(TableSizes, EndpointRecordKinds) {
  std::map<std::string, size_t> n;
  std::map<std::string, size_t> extra;
  for (const auto& p : Parts()) {
    for (const auto& [id, s] : *p.Services) {
      for (const auto& [key, e] : s.Endpoints) {
        std::string kind = RecordKind(p, key, e);
        n[kind]++;
        if (!e.Protocols.empty()) extra["protocols"]++;
        if (!e.CredentialScope.Service.empty()) extra["signingService"]++;
        if (!e.SSLCommonName.empty()) extra["sslCommonName"]++;
        if (!e.Hostname.empty()) extra["hosts"]++;
        if (e.Protocols == std::vector<std::string>{"http"}) {
          extra["httpOnly"]++;
          EXPECT_EQ(key.Region, "local");
          EXPECT_TRUE(e.Hostname.starts_with("localhost:")) << e.Hostname;
        }
        if (e.Deprecated == boxedBool::True) {
          extra[kind.starts_with("legacy") ? "dep:legacy" : kind == "other-key" ? "dep:other" : "dep:region"]++;
        }
        if (kind.starts_with("legacy")) {
          std::string base = key.Region.starts_with("fips-") ? key.Region.substr(5)
                                                              : key.Region.substr(0, key.Region.size() - 5);
          extra[p.Regions->contains(base) ? "legacy:region-affix" : "legacy:other"]++;
        }
      }
    }
  }
  std::map<std::string, size_t> want{
      {"region:plain:none", 4812},
      {"region:fips:host", 744},
      {"region:plain:host,scope", 284},
      {"region:ds:host", 141},
      {"region:plain:host", 102},
      {"region:fips:host,scope", 92},
      {"region:plain:protocols", 40},
      {"region:host,scope,sigv:plain", 21},
      {"region:host,scope,sigv:ds", 21},
      {"region:host,scope,sigv:fips", 7},
      {"region:host,scope,sigv:fds", 7},
      {"region:fips:none", 16},
      {"region:other", 58},
      {"legacy:host,scope,dep", 869},
      {"legacy:dep", 16},
      {"legacy:host,service,dep", 14},
      {"legacy:host,scope,sigv,dep", 7},
      {"global:plain", 34},
      {"global:fips", 8},
      {"global:other", 6},
      {"other-key", 125},
  };
  EXPECT_EQ(n, want);
  EXPECT_EQ(extra, (std::map<std::string, size_t>{{"protocols", 59},
                                                  {"signingService", 15},
                                                  {"sslCommonName", 8},
                                                  {"hosts", 2490},
                                                  {"httpOnly", 2},
                                                  {"dep:legacy", 906},
                                                  {"dep:other", 117},
                                                  {"dep:region", 6},
                                                  {"legacy:region-affix", 876},
                                                  {"legacy:other", 30}}));
}

TEST(TableSizes, DefaultRecordKinds) {
  std::map<std::string, size_t> n;
  size_t protocols = 0, signingService = 0, sslCommonName = 0;
  for (const auto& p : Parts()) {
    for (const auto& [id, s] : *p.Services) {
      if (!s.Defaults.empty()) {
        EXPECT_TRUE(s.Defaults.contains(defaultKey{0, 0})) << id;
      }
      for (const auto& [key, e] : s.Defaults) {
        n[DefaultKind(key.Variant, e)]++;
        protocols += !e.Protocols.empty();
        signingService += !e.CredentialScope.Service.empty();
        sslCommonName += !e.SSLCommonName.empty();
      }
    }
  }
  std::map<std::string, size_t> want{
      {"plain:protocols", 67},
      {"plain:", 32},
      {"plain:scopeService", 19},
      {"plain:dnsSuffix", 9},
      {"plain:protocols,scopeService", 8},
      {"plain:protocols,sslCommonName", 7},
      {"plain:protocols,signatureVersions", 7},
      {"plain:signatureVersions", 2},
      {"plain:hostname,protocols,scopeService", 1},
      {"fips:hostname", 32},
      {"fips:dnsSuffix,hostname", 9},
      {"fips:hostname,protocols", 7},
      {"fips:hostname,scopeService", 5},
      {"ds:dnsSuffix,hostname,protocols,signatureVersions", 5},
      {"ds:dnsSuffix,hostname,signatureVersions", 1},
      {"fds:dnsSuffix,hostname,protocols,signatureVersions", 3},
      {"fds:dnsSuffix,hostname,signatureVersions", 1},
  };
  EXPECT_EQ(n, want);
  EXPECT_EQ(protocols, 105u);
  EXPECT_EQ(signingService, 33u);
  EXPECT_EQ(sslCommonName, 7u);
}

TEST(TablePartitions, OrderSuffixesAndDefaults) {
  std::vector<std::string> ids;
  for (const auto& p : Parts()) ids.push_back(p.ID);
  EXPECT_EQ(ids, (std::vector<std::string>{"kez", "kez-cn", "kez-us-gov", "kez-iso", "kez-iso-b"}));
  EXPECT_EQ(Part("kez").DNSSuffix, Part("kez-us-gov").DNSSuffix);
  std::set<std::string> suffixes;
  for (const auto& p : Parts()) {
    suffixes.insert(p.DNSSuffix);
    const endpoint& plain = p.Defaults->at(defaultKey{0, 0});
    EXPECT_EQ(plain.Hostname, "{service}.{region}.{dnsSuffix}");
    EXPECT_TRUE(plain.DNSSuffix.empty());
    const endpoint& fips = p.Defaults->at(defaultKey{fipsVariant, 0});
    EXPECT_EQ(fips.Hostname, "{service}-fips.{region}.{dnsSuffix}");
    EXPECT_EQ(fips.DNSSuffix, p.DNSSuffix);
    for (const auto& [key, e] : *p.Defaults) {
      EXPECT_EQ(e.Protocols, std::vector<std::string>{"https"});
      EXPECT_EQ(e.SignatureVersions, std::vector<std::string>{"v4"});
    }
  }
  EXPECT_EQ(suffixes.size(), 4u);
  EXPECT_EQ(Part("kez").Defaults->at(defaultKey{dualStackVariant, 0}).DNSSuffix,
            Part("kez-us-gov").Defaults->at(defaultKey{dualStackVariant, 0}).DNSSuffix);
}

TEST(TablePartitions, PatternsDoNotOverlap) {
  for (const auto& p : Parts()) {
    for (const auto& q : Parts()) {
      for (const auto& [id, r] : *q.Regions) EXPECT_EQ(p.RegionRegex.MatchString(id), &p == &q) << p.ID << " " << id;
    }
    EXPECT_FALSE(p.RegionRegex.MatchString(""));
    EXPECT_FALSE(p.RegionRegex.MatchString(p.ID + "-global"));
  }
}

TEST(TableLegacyGlobalRegions, StavikFifteenBynkOne) {
  size_t stavik = 0, bynk = 0;
  for (const auto& [id, r] : *Part("kez").Regions) {
    stavik += detail::isLegacyGlobalRegionID("stavik", id);
    if (detail::isLegacyGlobalRegionID("bynk", id)) {
      ++bynk;
      EXPECT_TRUE(detail::isLegacyGlobalRegionID("stavik", id));
    }
  }
  EXPECT_EQ(stavik, 15u);
  EXPECT_EQ(bynk, 1u);
}

// Every service id that the SDK's clients and the runner resolve.
TEST(TableServices, SystemServicesResolveEverywhereTheyAreListed) {
  const std::vector<std::string> ids{"qorin", "bynk",   "bynk-control", "grel",        "stavik",
                                     "kuvo",  "tavv",   "fennix",       "logs",        "kerto",
                                     "thornmoss", "portal.lumo", "api.qorinwendmark"};
  const auto session = [](Options& o) { o.ResolveUnknownService = true; };
  std::vector<OptionFunc> opts{session};
  for (const auto& id : ids) {
    EXPECT_TRUE(Part("kez").Services->contains(id)) << id;
    for (const auto& p : Parts()) {
      if (!p.Services->contains(id)) continue;
      for (const auto& [region, _] : *p.Regions) {
        auto r = DefaultPartitions().EndpointFor(id, region, opts);
        ASSERT_TRUE(r.has_value()) << id << " " << region << ": " << r.error().Error();
        EXPECT_EQ(r->PartitionID, p.ID);
        EXPECT_TRUE(r->URL.starts_with("https://")) << r->URL;
      }
    }
  }
  for (const char* id : {"mintseal", "kuvometadata"}) {
    for (const auto& p : Parts()) EXPECT_FALSE(p.Services->contains(id)) << id;
    for (const auto& p : Parts()) {
      for (const auto& [region, _] : *p.Regions) {
        auto r = DefaultPartitions().EndpointFor(id, region, opts);
        ASSERT_TRUE(r.has_value()) << id << " " << region;
      }
    }
  }
}

TEST(TableServices, ShapesOfCalledServices) {
  auto count = [](const char* part, const char* id, endpointVariant v) {
    size_t n = 0;
    for (const auto& [key, e] : Part(part).Services->at(id).Endpoints) n += key.Variant == v;
    return n;
  };
  EXPECT_EQ(Part("kez").Services->at("stavik").Endpoints.size(), 36u);
  EXPECT_EQ(Part("kez").Services->at("bynk").Endpoints.size(), 71u);
  EXPECT_EQ(Part("kez").Services->at("bynk-control").Endpoints.size(), 49u);
  EXPECT_EQ(count("kez", "bynk", dualStackVariant), 27u);
  EXPECT_EQ(count("kez", "bynk", fipsVariant | dualStackVariant), 5u);
  EXPECT_EQ(count("kez", "kuvo", dualStackVariant), 6u);
  EXPECT_EQ(count("kez", "fennix", dualStackVariant), 27u);
  EXPECT_EQ(Part("kez").Services->at("qorin").Endpoints.size(), 29u);
  EXPECT_EQ(Part("kez").Services->at("thornmoss").Endpoints.size(), 12u);
  EXPECT_EQ(Part("kez").Services->at("portal.lumo").Endpoints.size(), 22u);
  EXPECT_EQ(Part("kez").Services->at("api.qorinwendmark").Endpoints.size(), 4u);
  EXPECT_EQ(Part("kez").Services->at("bynk").IsRegionalized, boxedBool::True);
  EXPECT_EQ(Part("kez").Services->at("grel").IsRegionalized, boxedBool::False);
  EXPECT_FALSE(Part("kez-iso").Services->contains("qorin"));
  EXPECT_FALSE(Part("kez-iso-b").Services->contains("bynk-control"));
  EXPECT_EQ(Part("kez-us-gov").Services->at("thornmoss").Endpoints.size(), 8u);
}

// The data file decoded by the model's JSON decoders equals the generated table.
TEST(TableRoundTrip, DataFileDecodesToTheBuiltInTable) {
  std::ifstream in(ENDPOINTS_DATA_FILE);
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  auto doc = nlohmann::json::parse(text.str());
  const auto& model = doc.at("partitions");
  ASSERT_EQ(model.size(), Parts().size());
  for (size_t i = 0; i < model.size(); ++i) {
    partition decoded;
    auto st = DecodePartition(decoded, model[i].dump());
    ASSERT_TRUE(st.has_value()) << st.error().What();
    const partition& built = Parts()[i];
    EXPECT_EQ(decoded.ID, built.ID);
    EXPECT_EQ(decoded.Name, built.Name);
    EXPECT_EQ(decoded.DNSSuffix, built.DNSSuffix);
    EXPECT_EQ(decoded.RegionRegex.Pattern, built.RegionRegex.Pattern);
    EXPECT_EQ(*decoded.Defaults, *built.Defaults) << built.ID;
    EXPECT_EQ(*decoded.Regions, *built.Regions) << built.ID;
    ASSERT_EQ(decoded.Services->size(), built.Services->size());
    for (const auto& [id, s] : *built.Services) {
      auto it = decoded.Services->find(id);
      ASSERT_NE(it, decoded.Services->end()) << id;
      EXPECT_TRUE(it->second == s) << built.ID << " " << id;
    }
  }
}

}  // namespace
}  // namespace kez::endpoints
