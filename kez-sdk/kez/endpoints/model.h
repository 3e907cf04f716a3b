// The endpoint table's records: partitions, their services, the services'
// endpoint records keyed by region slot and variant, and the defaults keyed
// by variant. The built-in table is made of these once at start-up and is
// never changed afterwards, so const access from any thread needs no lock;
// records being filled (JSON decoding) belong to one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace re2 {
class RE2;
}

namespace kez::endpoints {

// Bit set of variants: 0 is the plain endpoint.
using endpointVariant = uint64_t;
inline constexpr endpointVariant fipsVariant = uint64_t{1} << 63;
inline constexpr endpointVariant dualStackVariant = uint64_t{1} << 62;

using serviceVariant = uint64_t;

// Tri-state: 0 unset, 1 false, 2 true.
enum class boxedBool : int64_t { Unset = 0, False = 1, True = 2 };

struct credentialScope {
  std::string Region;
  std::string Service;
  bool operator==(const credentialScope&) const = default;
};

struct endpoint {
  std::string Hostname;
  std::vector<std::string> Protocols;
  credentialScope CredentialScope;
  std::string DNSSuffix;
  std::vector<std::string> SignatureVersions;
  std::string SSLCommonName;
  boxedBool Deprecated = boxedBool::Unset;

  // Overlays every set field of other (non-empty text or list, Deprecated
  // other than unset); lists are replaced whole, never appended.
  void mergeIn(const endpoint& other);

  bool operator==(const endpoint&) const = default;
};

struct defaultKey {
  endpointVariant Variant = 0;
  serviceVariant ServiceVariant = 0;
  bool operator==(const defaultKey&) const = default;
};

struct endpointKey {
  std::string Region;
  endpointVariant Variant = 0;
  bool operator==(const endpointKey&) const = default;
};

// Lookup form of endpointKey that needs no copy of the region text.
struct endpointKeyView {
  std::string_view Region;
  endpointVariant Variant = 0;
};

struct defaultKeyHash {
  size_t operator()(const defaultKey& k) const noexcept {
    return std::hash<uint64_t>{}(k.Variant ^ (k.ServiceVariant * 0x9E3779B97F4A7C15ull));
  }
};

struct endpointKeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view region, endpointVariant v) const noexcept {
    return std::hash<std::string_view>{}(region) ^ (v >> 62) * 0x9E3779B97F4A7C15ull;
  }
  size_t operator()(const endpointKey& k) const noexcept { return (*this)(k.Region, k.Variant); }
  size_t operator()(const endpointKeyView& k) const noexcept { return (*this)(k.Region, k.Variant); }
};

struct endpointKeyEqual {
  using is_transparent = void;
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const noexcept {
    return a.Variant == b.Variant && std::string_view(a.Region) == std::string_view(b.Region);
  }
};

struct stringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct endpointDefaults : std::unordered_map<defaultKey, endpoint, defaultKeyHash> {
  using unordered_map::unordered_map;
};

struct serviceEndpoints : std::unordered_map<endpointKey, endpoint, endpointKeyHash, endpointKeyEqual> {
  using unordered_map::unordered_map;
};

struct service {
  std::string PartitionEndpoint;
  boxedBool IsRegionalized = boxedBool::Unset;
  endpointDefaults Defaults;
  serviceEndpoints Endpoints;

  // The record under (region, variant); when the service is not
  // regionalized, the partition endpoint's record stands in for every
  // region. hasEndpoint tells whether the region itself has a slot.
  // The returned reference is to the map's record or to an empty record.
  const endpoint& endpointForRegion(std::string_view region, const serviceEndpoints& endpoints,
                                    endpointVariant variant, bool& hasEndpoint) const;

  bool operator==(const service&) const = default;
};

struct region {
  std::string Description;
  bool operator==(const region&) const = default;
};

using regions = std::unordered_map<std::string, region, stringHash, std::equal_to<>>;
using services = std::unordered_map<std::string, service, stringHash, std::equal_to<>>;

// A compiled pattern that region ids of one partition match (anywhere in the
// id; the table's patterns are anchored). Empty when no pattern is set.
struct regionRegex {
  std::shared_ptr<const re2::RE2> Regexp;
  std::string Pattern;

  bool MatchString(std::string_view s) const;
  bool Empty() const { return Regexp == nullptr; }
};

}  // namespace kez::endpoints
