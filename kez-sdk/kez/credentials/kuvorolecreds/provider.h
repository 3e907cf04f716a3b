// The temporary credentials of the role attached to the compute instance,
// read from the instance-metadata service: the first role listed, then
// that role's credentials document. Called by its Credentials cache only,
// one retrieval at a time; the metadata client underneath is thread-safe.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "kez-sdk/kez/credentials/credentials.h"
#include "kez-sdk/kez/credentials/provider.h"
#include "kez-sdk/kez/kuvometadata/kuvometadata.h"

namespace kez::credentials::kuvorolecreds {

inline constexpr const char* ProviderName = "KuvoRoleProvider";

class KuvoRoleProvider final : public ProviderWithContext, public Expirer {
 public:
  // When the last credentials count as expired; a zero record is expired.
  credentials::Expiry Expiry;
  std::shared_ptr<kuvometadata::KuvoMetadata> Client;
  // How long before the service's expiration the credentials count as
  // expired; 0 means at that time.
  std::chrono::nanoseconds ExpiryWindow{0};

  RetrieveResult Retrieve() override { return RetrieveWithContext(platform::Context::Background()); }
  RetrieveResult RetrieveWithContext(const platform::Context& ctx) override;
  bool IsExpired() override { return Expiry.IsExpired(); }
  platform::WallTime ExpiresAt() const override { return Expiry.ExpiresAt(); }
};

// The role names of a role-list body, one per line ("\r\n" or "\n"), no
// empty last line; a line longer than 64 KiB fails.
base::Result<std::vector<std::string>> SplitRoleList(const std::string& body);

}  // namespace kez::credentials::kuvorolecreds
