// The built-in endpoint table as constant arrays, generated at build time
// from data/endpoints.json by gen_table.py. table.cpp turns them into the
// partition records once at start-up. Read-only data; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kez::endpoints::detail {

struct GenList {
  const char* const* Items;
  uint8_t Count;
};

// A text with its length, so that start-up copies it without measuring it.
struct GenText {
  const char* Data;
  uint16_t Size;
};

// Texts are empty when unset; lists are indices into kGenLists (0 = empty);
// tri-states are 0 unset, 1 false, 2 true.
struct GenEndpoint {
  GenText Hostname;
  uint16_t Protocols;
  uint16_t SignatureVersions;
  GenText ScopeRegion;
  GenText ScopeService;
  GenText DNSSuffix;
  GenText SSLCommonName;
  int8_t Deprecated;
};

struct GenRecord {
  GenText Slot;  // region slot; unused for default records
  uint64_t Variant;
  GenEndpoint Endpoint;
};

struct GenService {
  const char* ID;
  const char* PartitionEndpoint;
  int8_t IsRegionalized;
  uint32_t FirstDefault;
  uint32_t NumDefaults;
  uint32_t FirstRecord;
  uint32_t NumRecords;
};

struct GenRegion {
  const char* ID;
  const char* Description;
};

struct GenPartition {
  const char* ID;
  const char* Name;
  const char* DNSSuffix;
  const char* RegionRegex;
  uint32_t FirstDefault;
  uint32_t NumDefaults;
  uint32_t FirstRegion;
  uint32_t NumRegions;
  uint32_t FirstService;
  uint32_t NumServices;
};

struct GenLegacyRegion {
  const char* Service;
  const char* Region;
};

extern const GenList kGenLists[];
extern const size_t kGenListsCount;
extern const GenRecord kGenDefaults[];
extern const size_t kGenDefaultsCount;
extern const GenRecord kGenRecords[];
extern const size_t kGenRecordsCount;
extern const GenService kGenServices[];
extern const size_t kGenServicesCount;
extern const GenRegion kGenRegions[];
extern const size_t kGenRegionsCount;
extern const GenPartition kGenPartitions[];
extern const size_t kGenPartitionsCount;
extern const GenLegacyRegion kGenLegacyGlobalRegions[];
extern const size_t kGenLegacyGlobalRegionsCount;

}  // namespace kez::endpoints::detail
