// Default locations of the shared configuration and credentials files, under
// the user's home folder. Reads the environment through the given lookup so
// that callers can run it against a controlled environment. Thread-safe.
#pragma once

#include <functional>
#include <string>

namespace internal::shareddefaults {

// Value of an environment variable, empty when unset.
using EnvLookup = std::function<std::string(const std::string&)>;
std::string ProcessEnv(const std::string& name);

// "HOME"; else the user database's home folder; else empty.
std::string UserHomeDir(const EnvLookup& env = ProcessEnv);
// <home>/.kez/credentials and <home>/.kez/config (relative when home is empty).
std::string SharedCredentialsFilename(const EnvLookup& env = ProcessEnv);
std::string SharedConfigFilename(const EnvLookup& env = ProcessEnv);

// The container credentials service on its link-local address; a path
// relative to it names the credentials of one container.
inline constexpr const char* ContainerCredentialsBaseURL = "http://169.254.170.2";

}  // namespace internal::shareddefaults
