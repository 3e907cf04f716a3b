// Builds the built-in table from the generated arrays, once, during start-up.
#include <re2/re2.h>

#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "kez-sdk/kez/endpoints/resolver.h"
#include "kez-sdk/kez/endpoints/table_data.h"

namespace kez::endpoints {
namespace {

using namespace detail;

std::vector<std::string> MakeList(uint16_t index) {
  const GenList& l = kGenLists[index];
  return std::vector<std::string>(l.Items, l.Items + l.Count);
}

std::string Text(const GenText& t) { return std::string(t.Data, t.Size); }

endpoint MakeEndpoint(const GenEndpoint& g) {
  return endpoint{Text(g.Hostname),
                  g.Protocols != 0 ? MakeList(g.Protocols) : std::vector<std::string>{},
                  credentialScope{Text(g.ScopeRegion), Text(g.ScopeService)},
                  Text(g.DNSSuffix),
                  g.SignatureVersions != 0 ? MakeList(g.SignatureVersions) : std::vector<std::string>{},
                  Text(g.SSLCommonName),
                  static_cast<boxedBool>(g.Deprecated)};
}

void FillDefaults(endpointDefaults& defs, uint32_t first, uint32_t count) {
  defs.reserve(count);
  for (uint32_t i = first; i < first + count; ++i) {
    defs.emplace(defaultKey{kGenDefaults[i].Variant, 0}, MakeEndpoint(kGenDefaults[i].Endpoint));
  }
}

partition MakePartition(const GenPartition& g) {
  partition p;
  p.ID = g.ID;
  p.Name = g.Name;
  p.DNSSuffix = g.DNSSuffix;
  p.RegionRegex = regionRegex::Compile(std::string(g.RegionRegex));
  FillDefaults(*p.Defaults, g.FirstDefault, g.NumDefaults);
  p.Regions->reserve(g.NumRegions);
  for (uint32_t i = g.FirstRegion; i < g.FirstRegion + g.NumRegions; ++i) {
    p.Regions->emplace(kGenRegions[i].ID, region{std::string(kGenRegions[i].Description)});
  }
  p.Services->reserve(g.NumServices);
  for (uint32_t i = g.FirstService; i < g.FirstService + g.NumServices; ++i) {
    const GenService& gs = kGenServices[i];
    service s;
    s.PartitionEndpoint = gs.PartitionEndpoint;
    s.IsRegionalized = static_cast<boxedBool>(gs.IsRegionalized);
    if (gs.NumDefaults > 0) FillDefaults(s.Defaults, gs.FirstDefault, gs.NumDefaults);
    s.Endpoints.reserve(gs.NumRecords);
    for (uint32_t r = gs.FirstRecord; r < gs.FirstRecord + gs.NumRecords; ++r) {
      const GenRecord& rec = kGenRecords[r];
      s.Endpoints.emplace(endpointKey{Text(rec.Slot), rec.Variant}, MakeEndpoint(rec.Endpoint));
    }
    p.Services->emplace(gs.ID, std::move(s));
  }
  return p;
}

struct Table {
  partitions list;
  std::unordered_map<std::string, std::unordered_set<std::string, stringHash, std::equal_to<>>, stringHash,
                     std::equal_to<>>
      legacyGlobalRegions;
};

Table& BuiltTable() {
  static Table table = [] {
    Table t;
    t.list = BuildBuiltInPartitions();
    for (size_t i = 0; i < kGenLegacyGlobalRegionsCount; ++i) {
      t.legacyGlobalRegions[std::string(kGenLegacyGlobalRegions[i].Service)].insert(
          std::string(kGenLegacyGlobalRegions[i].Region));
    }
    return t;
  }();
  return table;
}

// Builds the table while the program starts, before main, so that the first
// resolution does not pay for it.
[[maybe_unused]] const bool kBuiltAtStartUp = (BuiltTable(), true);

}  // namespace

const partitions& DefaultPartitions() { return BuiltTable().list; }

std::shared_ptr<Resolver> DefaultResolver() {
  // Resolution only reads the table; the static outlives every holder.
  static const std::shared_ptr<Resolver> resolver(&BuiltTable().list, [](Resolver*) {});
  return resolver;
}

namespace detail {
partitions BuildBuiltInPartitions() {
  std::vector<partition> list;
  list.reserve(kGenPartitionsCount);
  for (size_t i = 0; i < kGenPartitionsCount; ++i) list.push_back(MakePartition(kGenPartitions[i]));
  return partitions(std::move(list));
}

bool isLegacyGlobalRegionID(std::string_view service, std::string_view region) {
  const auto& legacy = BuiltTable().legacyGlobalRegions;
  auto it = legacy.find(service);
  return it != legacy.end() && it->second.contains(region);
}
}  // namespace detail

}  // namespace kez::endpoints
