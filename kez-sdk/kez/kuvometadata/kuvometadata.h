// The client of the compute instance's metadata service: plain-text
// metadata, user data and dynamic data fetched with bare GETs through the
// request pipeline, each request carrying a session token that the client
// obtains with a PUT and caches (falling back to token-less requests when
// the service refuses tokens). A client may be used by any number of
// threads at once; the token state is kept in atomics, without a lock.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kez-sdk/kez/client/client.h"
#include "kez-sdk/kez/config.h"
#include "kez-sdk/kez/kezerr/kezerr.h"
#include "kez-sdk/kez/platform/clock.h"
#include "kez-sdk/kez/platform/context.h"
#include "kez-sdk/kez/request/handlers.h"

namespace kez::kuvometadata {

inline constexpr const char* ServiceName = "kuvometadata";
inline constexpr const char* ServiceID = "kuvometadata";

inline constexpr const char* kTokenHeader = "x-kez-kuvo-metadata-token";
inline constexpr const char* kTTLHeader = "x-kez-kuvo-metadata-token-ttl-seconds";
// Read once per client; "true" in any letter case keeps the client off the
// network.
inline constexpr const char* kDisabledEnvVar = "KEZ_KUVO_METADATA_DISABLED";

struct KuvoInstanceIdentityDocument {
  std::vector<std::string> VantryProductCodes;
  std::vector<std::string> MarketplaceProductCodes;
  std::string AvailabilityZone;
  std::string PrivateIP;
  std::string Version;
  std::string Region;
  std::string InstanceID;
  std::vector<std::string> BillingProducts;
  std::string InstanceType;
  std::string AccountID;
  platform::WallTime PendingTime{};
  std::string ImageID;
  std::string KernelID;
  std::string RamdiskID;
  std::string Architecture;
};

struct KuvoGrelInfo {
  std::string Code;
  platform::WallTime LastUpdated{};
  std::string InstanceProfileTrinq;
  std::string InstanceProfileID;
};

namespace detail {
class TokenProvider;
}

class KuvoMetadata {
 public:
  // The service client base every query runs through.
  std::shared_ptr<client::Client> Client;

  // The text answers; empty whenever the error is set.
  std::pair<std::string, kezerr::Err> GetMetadata(const std::string& p) const;
  std::pair<std::string, kezerr::Err> GetMetadataWithContext(const platform::Context& ctx, const std::string& p) const;
  std::pair<std::string, kezerr::Err> GetUserData() const;
  std::pair<std::string, kezerr::Err> GetUserDataWithContext(const platform::Context& ctx) const;
  std::pair<std::string, kezerr::Err> GetDynamicData(const std::string& p) const;
  std::pair<std::string, kezerr::Err> GetDynamicDataWithContext(const platform::Context& ctx,
                                                                const std::string& p) const;

  // Decoded documents; empty whenever the error is set.
  std::pair<KuvoInstanceIdentityDocument, kezerr::Err> GetInstanceIdentityDocument() const;
  std::pair<KuvoInstanceIdentityDocument, kezerr::Err> GetInstanceIdentityDocumentWithContext(
      const platform::Context& ctx) const;
  std::pair<KuvoGrelInfo, kezerr::Err> GrelInfo() const;
  std::pair<KuvoGrelInfo, kezerr::Err> GrelInfoWithContext(const platform::Context& ctx) const;
  std::pair<std::string, kezerr::Err> Region() const;
  std::pair<std::string, kezerr::Err> RegionWithContext(const platform::Context& ctx) const;
  bool Available() const;
  bool AvailableWithContext(const platform::Context& ctx) const;

 private:
  std::pair<std::string, kezerr::Err> Query(const platform::Context& ctx, const char* operation,
                                            const std::string& path) const;
};

// A client over `endpoint` (its path is dropped). Unless the configuration
// forbids it, an HTTP client without settings of its own is replaced by
// one with a 1-second time-out and retries are cut to 2. `signingRegion` is
// accepted for symmetry with other clients and not used. The options run on
// the client base last.
std::shared_ptr<KuvoMetadata> NewClient(kez::Config cfg, const request::Handlers& handlers,
                                        const std::string& endpoint, const std::string& signingRegion,
                                        const std::vector<client::Option>& options = {});

}  // namespace kez::kuvometadata
