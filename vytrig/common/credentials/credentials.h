// The runner's choice of cloud credentials from the "auth" method of
// "config.json": a credentials cache over the shared credentials file of the
// current user or over the environment. Nothing is read here: the provider
// is first asked when the credentials are first used. Thread-safe.
#pragma once

#include <string>

#include "base/result/result.h"
#include "kez-sdk/kez/credentials/credentials.h"

namespace vytrig::credentials {

// "file": ~/.kez/credentials of the current user (from the user database)
// with the profile; "environment": the cloud credential variables; any
// other method fails with "invalid method used to input kez credentials".
base::Result<kez::credentials::CredentialsPtr> GetKezCredentials(const std::string& method, const std::string& profile);

}  // namespace vytrig::credentials
