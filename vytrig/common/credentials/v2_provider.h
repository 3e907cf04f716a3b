// The runner's cached cloud credentials as the second-generation provider
// the metrics signer reads: each retrieval asks the cache (which answers its
// cached value or runs its one shared retrieval), and the record can expire
// exactly when the cache's provider has an expiry. Thread-safe, as the cache.
#pragma once

#include <memory>

#include "kez-sdk-v2/kez/credentials_bridge.h"
#include "kez-sdk/kez/credentials/credentials.h"

namespace vytrig::credentials {

std::shared_ptr<kezv2::CredentialsProvider> NewV2CredentialsProvider(kez::credentials::CredentialsPtr credentials);

}  // namespace vytrig::credentials
