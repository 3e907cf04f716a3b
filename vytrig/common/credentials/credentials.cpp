#include "vytrig/common/credentials/credentials.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/result/sys_error.h"
#include "kez-sdk/kez/credentials/shared_credentials_provider.h"
#include "kez-sdk/kez/credentials/static_provider.h"

namespace vytrig::credentials {
namespace {

base::Result<std::string> CurrentUserHome() {
  struct passwd pw;
  struct passwd* out = nullptr;
  std::vector<char> buf(16384);
  int rc = getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &out);
  if (rc != 0 || !out) {
    return base::Fail("user: unknown userid " + std::to_string(getuid()) + (rc ? ": " + base::ErrnoText(rc) : ""));
  }
  return std::string(out->pw_dir);
}

}  // namespace

base::Result<kez::credentials::CredentialsPtr> GetKezCredentials(const std::string& method, const std::string& profile) {
  if (method == "file") {
    auto home = CurrentUserHome();
    if (!home) return base::Fail(home.error());
    return kez::credentials::NewSharedCredentials(*home + "/.kez/credentials", profile);
  }
  if (method == "environment") return kez::credentials::NewEnvCredentials();
  return base::Fail("invalid method used to input kez credentials");
}

base::Result<kez::credentials::CredentialsPtr> GetKezCredentials(const config::Config& conf) {
  std::string method = conf.AuthInfo ? conf.AuthInfo->Method : "";
  std::string profile = conf.AuthInfo ? conf.AuthInfo->Creds.Profile : "";
  return GetKezCredentials(method, profile);
}

base::Result<suite::types::KezCredentials> GetSuiteCredentialsFromKez(const config::Config& conf) {
  auto creds = GetKezCredentials(conf);
  if (!creds) return base::Fail(creds.error());
  auto [value, err] = (*creds)->Get();
  if (err) return base::Fail(err->What());
  return suite::types::KezCredentials{value.AccessKeyID, value.SecretAccessKey, value.SessionToken};
}

}  // namespace vytrig::credentials
