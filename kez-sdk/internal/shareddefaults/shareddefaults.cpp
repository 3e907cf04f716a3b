#include "kez-sdk/internal/shareddefaults/shareddefaults.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace internal::shareddefaults {
namespace {

std::string Join(const std::string& home, const char* file) {
  std::filesystem::path p = home.empty() ? std::filesystem::path(".kez") : std::filesystem::path(home) / ".kez";
  return (p / file).string();
}

}  // namespace

std::string ProcessEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? v : "";
}

std::string UserHomeDir(const EnvLookup& env) {
  std::string home = env("HOME");
  if (!home.empty()) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr || !found->pw_dir)
    return "";
  return found->pw_dir;
}

std::string SharedCredentialsFilename(const EnvLookup& env) { return Join(UserHomeDir(env), "credentials"); }
std::string SharedConfigFilename(const EnvLookup& env) { return Join(UserHomeDir(env), "config"); }

}  // namespace internal::shareddefaults
