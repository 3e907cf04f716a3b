// The runner's choice of cloud credentials from the "auth" method of
// "config.json": a credentials cache over the shared credentials file of the
// current user or over the environment, and the cloud client manager made
// from them. Nothing is read here: the provider is first asked when the
// credentials are first used. Thread-safe.
#pragma once

#include <memory>
#include <string>

#include "base/result/result.h"
#include "kez-sdk/kez/config.h"
#include "kez-sdk/kez/credentials/credentials.h"
#include "vytrig/config/config.h"
#include "vytrig/suite/types/records.h"

namespace kezutils {
class KezClientManager;
}

namespace vytrig::credentials {

// "file": ~/.kez/credentials of the current user (from the user database)
// with the profile; "environment": the cloud credential variables; any
// other method fails with "invalid method used to input kez credentials".
base::Result<kez::credentials::CredentialsPtr> GetKezCredentials(const std::string& method, const std::string& profile);

// The credentials of the configuration's "auth" method and profile.
base::Result<kez::credentials::CredentialsPtr> GetKezCredentials(const config::Config& conf);

// A cloud client manager over one session made from `base` with the
// configuration's credentials and "kezRegion" set over it; the credentials'
// or the session's error.
base::Result<std::shared_ptr<kezutils::KezClientManager>> GetKezClientManager(const config::Config& conf,
                                                                            kez::Config base = {});

// The access key id, secret access key and session token the configuration's
// credentials yield now, read from the provider when nothing is cached.
base::Result<suite::types::KezCredentials> GetSuiteCredentialsFromKez(const config::Config& conf);

}  // namespace vytrig::credentials
