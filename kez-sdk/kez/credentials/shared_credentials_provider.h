// Reads keys from a profile of the shared credentials file (INI). The file
// name and profile are fixed at the first retrieval when left empty. Called
// by its Credentials cache only, one call at a time.
#pragma once

#include <string>

#include "kez-sdk/kez/credentials/credentials.h"
#include "kez-sdk/kez/credentials/provider.h"

namespace kez::credentials {

inline constexpr const char* kSharedCredsProviderName = "SharedCredentialsProvider";

// "UserHomeNotFound".
kezerr::Err ErrSharedCredentialsHomeNotFound();

class SharedCredentialsProvider final : public Provider {
 public:
  // Empty: "KEZ_SHARED_CREDENTIALS_FILE", else the file under the home folder.
  std::string Filename;
  // Empty: "KEZ_PROFILE", else "default".
  std::string Profile;

  SharedCredentialsProvider(std::string filename, std::string profile)
      : Filename(std::move(filename)), Profile(std::move(profile)) {}

  RetrieveResult Retrieve() override;
  bool IsExpired() override { return !retrieved_; }

 private:
  std::pair<std::string, kezerr::Err> filename();
  std::string profile();

  bool retrieved_ = false;
};

CredentialsPtr NewSharedCredentials(std::string filename, std::string profile);

}  // namespace kez::credentials
