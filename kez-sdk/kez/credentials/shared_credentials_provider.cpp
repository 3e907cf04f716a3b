#include "kez-sdk/kez/credentials/shared_credentials_provider.h"

#include <fmt/format.h>

#include "kez-sdk/internal/ini/ini.h"
#include "kez-sdk/internal/shareddefaults/shareddefaults.h"

namespace kez::credentials {
namespace sd = ::internal::shareddefaults;
namespace {

RetrieveResult Fail(kezerr::Err err) { return {Value{"", "", "", kSharedCredsProviderName}, std::move(err)}; }

}  // namespace

kezerr::Err ErrSharedCredentialsHomeNotFound() {
  static const kezerr::Err e = kezerr::New("UserHomeNotFound", "user home directory not found.", nullptr);
  return e;
}

std::pair<std::string, kezerr::Err> SharedCredentialsProvider::filename() {
  if (!Filename.empty()) return {Filename, nullptr};
  Filename = sd::ProcessEnv("KEZ_SHARED_CREDENTIALS_FILE");
  if (!Filename.empty()) return {Filename, nullptr};
  if (sd::UserHomeDir().empty()) return {"", ErrSharedCredentialsHomeNotFound()};
  Filename = sd::SharedCredentialsFilename();
  return {Filename, nullptr};
}

std::string SharedCredentialsProvider::profile() {
  if (Profile.empty()) Profile = sd::ProcessEnv("KEZ_PROFILE");
  if (Profile.empty()) Profile = "default";
  return Profile;
}

RetrieveResult SharedCredentialsProvider::Retrieve() {
  retrieved_ = false;
  auto [file, err] = filename();
  if (err) return Fail(err);
  const std::string prof = profile();

  auto sections = ::internal::ini::OpenFile(file);
  if (!sections) {
    return Fail(kezerr::New("SharedCredsLoad", "failed to load shared credentials file", sections.error()));
  }
  auto section = sections->GetSection(prof);
  if (!section) return Fail(kezerr::New("SharedCredsLoad", "failed to get profile", nullptr));

  Value v;
  v.AccessKeyID = section->String("kez_access_key_id");
  if (v.AccessKeyID.empty())
    return Fail(kezerr::New("SharedCredsAccessKey",
                            fmt::format("shared credentials {} in {} did not contain kez_access_key_id", prof, file),
                            nullptr));
  v.SecretAccessKey = section->String("kez_secret_access_key");
  if (v.SecretAccessKey.empty())
    return Fail(kezerr::New("SharedCredsSecret",
                            fmt::format("shared credentials {} in {} did not contain kez_secret_access_key", prof, file),
                            nullptr));
  v.SessionToken = section->String("kez_session_token");
  v.ProviderName = kSharedCredsProviderName;
  retrieved_ = true;
  return {v, nullptr};
}

CredentialsPtr NewSharedCredentials(std::string filename, std::string profile) {
  return NewCredentials(std::make_shared<SharedCredentialsProvider>(std::move(filename), std::move(profile)));
}

}  // namespace kez::credentials
