#include "kez-sdk/internal/shareddefaults/shareddefaults.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace internal::shareddefaults {
namespace {

TEST(SharedDefaults, HomeFromEnvironment) {
  EnvLookup env = [](const std::string& n) { return n == "HOME" ? std::string("/home/u") : std::string(); };
  EXPECT_EQ(SharedCredentialsFilename(env), "/home/u/.kez/credentials");
  EXPECT_EQ(SharedConfigFilename(env), "/home/u/.kez/config");
}

TEST(SharedDefaults, EmptyHomeFallsBackToUserDatabase) {
  EnvLookup env = [](const std::string&) { return std::string(); };
  struct passwd* pw = getpwuid(getuid());
  std::string expected = pw && pw->pw_dir ? pw->pw_dir : "";
  EXPECT_EQ(UserHomeDir(env), expected);
  if (!expected.empty()) {
    EXPECT_EQ(SharedConfigFilename(env), expected + "/.kez/config");
  }
}

}  // namespace
}  // namespace internal::shareddefaults
