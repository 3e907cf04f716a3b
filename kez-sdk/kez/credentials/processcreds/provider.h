// Credentials printed as a small JSON document by a command the user
// configured ("credential_process"), run through "sh -c" on every
// retrieval: without standard input, with its output read up to a bound,
// and killed with its whole process group when it outlasts the time-out.
// Called by its Credentials cache only, one retrieval at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kez-sdk/kez/credentials/credentials.h"
#include "kez-sdk/kez/credentials/provider.h"

namespace kez::credentials::processcreds {

inline constexpr const char* ProviderName = "ProcessProvider";
inline constexpr int64_t DefaultBufSize = 8192;
inline constexpr std::chrono::minutes DefaultTimeout{1};

class ProcessProvider final : public Provider, public Expirer {
 public:
  credentials::Expiry Expiry;
  // How much earlier than the stated expiration the credentials count as
  // expired.
  std::chrono::nanoseconds ExpiryWindow{0};
  // Program and arguments, handed to the shell after "-c"; fixed at the
  // first retrieval.
  std::vector<std::string> Command;
  // Most bytes of standard output read; what follows is ignored.
  int64_t MaxBufSize = DefaultBufSize;
  // Longest wait for the command; it is then killed.
  std::chrono::nanoseconds Timeout = DefaultTimeout;

  RetrieveResult Retrieve() override;
  bool IsExpired() override { return !staticCreds_ && Expiry.IsExpired(); }
  platform::WallTime ExpiresAt() const override { return Expiry.ExpiresAt(); }

 private:
  // The command's standard output, or the coded failure of running it.
  std::pair<std::string, kezerr::Err> ExecuteCredentialProcess();

  bool staticCreds_ = false;  // the last document stated no expiration
  std::optional<std::vector<std::string>> originalCommand_;
};

using Option = std::function<void(ProcessProvider&)>;

// A provider running `command` (the whole text as the program, without
// arguments); options run after the defaults are set.
std::shared_ptr<ProcessProvider> NewProvider(std::string command, const std::vector<Option>& options = {});
// Credentials over NewProvider.
CredentialsPtr NewCredentials(std::string command, const std::vector<Option>& options = {});

}  // namespace kez::credentials::processcreds
