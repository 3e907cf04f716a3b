// Resolution of a service id and a region id into the endpoint to call and
// the names under which to sign: the partition record, the ordered partition
// list that is the default resolver, and the Resolver interface.
// Resolution reads only the immutable table and keeps its state on the
// caller's stack: any number of threads may resolve at once.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kez-sdk/kez/endpoints/errors.h"
#include "kez-sdk/kez/endpoints/model.h"
#include "kez-sdk/kez/endpoints/options.h"

namespace kez::endpoints {

struct ResolvedEndpoint {
  std::string URL;
  std::string PartitionID;
  std::string SigningRegion;
  std::string SigningName;
  bool SigningNameDerived = false;
  std::string SigningMethod;
  bool operator==(const ResolvedEndpoint&) const = default;
};

using ResolveResult = std::expected<ResolvedEndpoint, ResolveError>;

class Resolver {
 public:
  virtual ~Resolver() = default;
  virtual ResolveResult EndpointFor(std::string_view service, std::string_view region,
                                    OptionFuncs opts = {}) const = 0;
};

// A plain function serving as a Resolver.
class ResolverFunc : public Resolver {
 public:
  using Fn = std::function<ResolveResult(std::string_view, std::string_view, OptionFuncs)>;
  explicit ResolverFunc(Fn fn) : fn_(std::move(fn)) {}
  ResolveResult EndpointFor(std::string_view service, std::string_view region,
                            OptionFuncs opts = {}) const override {
    return fn_(service, region, opts);
  }

 private:
  Fn fn_;
};

class Partition;

// One partition. Copies share the pattern and the maps (the table never
// changes after start-up, so sharing is safe).
struct partition {
  std::string ID;
  std::string Name;
  std::string DNSSuffix;
  regionRegex RegionRegex;
  std::shared_ptr<endpointDefaults> Defaults = std::make_shared<endpointDefaults>();
  std::shared_ptr<regions> Regions = std::make_shared<regions>();
  std::shared_ptr<services> Services = std::make_shared<services>();

  bool canResolveEndpoint(std::string_view service, std::string_view region, const Options& opts) const;
  ResolveResult EndpointFor(std::string_view service, std::string_view region, OptionFuncs opts = {}) const;

  // The view of this partition (views.h).
  ::kez::endpoints::Partition Partition() const;
};

// The ordered partition list, searched first to last.
class partitions : public Resolver {
 public:
  partitions() = default;
  explicit partitions(std::vector<partition> list) : list_(std::move(list)) {}

  ResolveResult EndpointFor(std::string_view service, std::string_view region,
                            OptionFuncs opts = {}) const override;

  // Views of every partition, in list order (views.h).
  std::vector<Partition> Partitions() const;

  const std::vector<partition>& List() const { return list_; }

 private:
  std::vector<partition> list_;
};

// The built-in table: kez, kez-cn, kez-us-gov, kez-iso, kez-iso-b. Built once
// during start-up; the reference stays valid for the life of the process.
const partitions& DefaultPartitions();

// The built-in table as the Resolver that the SDK's default configuration
// holds (the same object as DefaultPartitions(); never freed).
std::shared_ptr<Resolver> DefaultResolver();

namespace detail {
// Ids for which an empty region means the partition endpoint.
bool allowLegacyEmptyRegion(std::string_view service);
ResolvedEndpoint getKuvoMetadataEndpoint(std::string_view partitionID, std::string_view service,
                                         KuvoIMDSEndpointModeState mode);
std::string getByPriority(const std::vector<std::string>& list, const std::vector<std::string>& priority,
                          std::string_view def);
bool validateInputRegion(std::string_view region);
// A fresh copy of the built-in table (what start-up builds once).
partitions BuildBuiltInPartitions();
// Whether legacyGlobalRegions maps this region of the service to kez-global.
bool isLegacyGlobalRegionID(std::string_view service, std::string_view region);
}  // namespace detail

// The instance-metadata service's addresses.
inline constexpr const char* kKuvoMetadataIPv4URL = "http://169.254.169.254/latest";
inline constexpr const char* kKuvoMetadataIPv6URL = "http://[fd00:6b65:7a::254]/latest";

}  // namespace kez::endpoints
