// The endpoint table's records: partitions, their services, the services'
// endpoint records keyed by region slot and variant, and the defaults keyed
// by variant. The built-in table is made of these once at start-up and is
// never changed afterwards, so const access from any thread needs no lock;
// records being filled (JSON decoding) belong to one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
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

// FNV-1a: the keys are short ids, for which it beats the library's hash.
inline size_t HashText(std::string_view s) noexcept {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
  return static_cast<size_t>(h);
}

struct stringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return HashText(s); }
};

struct endpointDefaults : std::unordered_map<defaultKey, endpoint, defaultKeyHash> {
  using unordered_map::unordered_map;
};

// Endpoint records of one service, kept sorted by (slot length, slot text,
// variant):
// a service has a handful to a few dozen records, and one vector per service
// builds far faster at start-up than a node per record, and finds as fast.
class serviceEndpoints {
 public:
  using value_type = std::pair<endpointKey, endpoint>;
  using const_iterator = std::vector<value_type>::const_iterator;

  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void reserve(size_t n) { items_.reserve(n); }
  void clear() { items_.clear(); }

  const_iterator find(const endpointKeyView& key) const;
  const_iterator find(const endpointKey& key) const { return find(endpointKeyView{key.Region, key.Variant}); }
  bool contains(const endpointKeyView& key) const { return find(key) != end(); }
  bool contains(const endpointKey& key) const { return find(key) != end(); }
  // Throws std::out_of_range when absent (as the standard maps do).
  const endpoint& at(const endpointKey& key) const;

  // Inserts when absent; appending keys in ascending order is O(1).
  bool emplace(endpointKey key, endpoint e);
  void insert_or_assign(endpointKey key, endpoint e);

  bool operator==(const serviceEndpoints&) const = default;

 private:
  std::vector<value_type>::iterator lowerBound(const endpointKeyView& key);
  std::vector<value_type> items_;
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
  // Every matching id lies in [MatchMin, MatchMax] when HasRange: ids outside
  // are refused without running the pattern (resolution tries the patterns
  // of several partitions in turn).
  bool HasRange = false;
  std::string MatchMin, MatchMax;

  // The compiled pattern; Empty() when it does not compile (Error() of the
  // returned pattern's Regexp tells why).
  static regionRegex Compile(std::string pattern);

  bool MatchString(std::string_view s) const;
  bool Empty() const { return Regexp == nullptr; }
};

}  // namespace kez::endpoints
