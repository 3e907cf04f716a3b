// The runner's choice of cloud credentials from the "auth" method of
// "config.json". Nothing is read here: the source is resolved when the
// credentials are first used. Stateless; thread-safe.
#pragma once

#include <string>

#include "base/result/result.h"

namespace vytrig::credentials {

struct KezCredentialsSource {
  std::string Method;    // "file" or "environment"
  std::string Filename;  // the shared credentials file, for "file"
  std::string Profile;
};

// "file": ~/.kez/credentials of the current user with the profile;
// "environment": the cloud credential variables; anything else fails.
base::Result<KezCredentialsSource> GetKezCredentials(const std::string& method, const std::string& profile);

}  // namespace vytrig::credentials
