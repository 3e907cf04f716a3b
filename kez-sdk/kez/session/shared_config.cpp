#include "kez-sdk/kez/session/shared_config.h"

#include <fmt/format.h>

#include "base/quoting/quote.h"

namespace kez::session {
namespace {

using Kind = SharedConfigError::Kind;

struct ParsedFile {
  std::string Filename;
  internal::ini::Sections IniData;
};

std::unexpected<SharedConfigError> Err(Kind kind, Coded coded) {
  return std::unexpected(SharedConfigError{kind, coded.ToError()});
}

std::unexpected<SharedConfigError> ProfileNotExists(const std::string& profile) {
  return Err(Kind::ProfileNotExists,
             Coded("SharedConfigProfileNotExistsError", fmt::format("failed to get profile, {}", profile)));
}

std::unexpected<SharedConfigError> AssumeRoleErr(const std::string& role, const std::string& source) {
  return Err(Kind::AssumeRole,
             Coded("SharedConfigAssumeRoleError",
                   fmt::format("failed to load assume role for {}, source profile {} has no shared credentials", role,
                               source)));
}

std::unexpected<SharedConfigError> KeyErr(const char* key, const std::string& file, const base::Error& cause) {
  return std::unexpected(SharedConfigError{
      Kind::Value, base::Error(fmt::format("failed to load {} from shared config, {}, {}", key, file, cause.What()))});
}

std::expected<std::vector<ParsedFile>, SharedConfigError> LoadIniFiles(const std::vector<std::string>& files) {
  std::vector<ParsedFile> out;
  for (const auto& path : files) {
    auto sections = internal::ini::OpenFile(path);
    if (!sections) {
      // Missing or unreadable files are simply not part of the configuration.
      if (kezerr::CodeOf(sections.error()) == internal::ini::kErrCodeFailedRead) continue;
      return Err(Kind::LoadError, Coded("SharedConfigLoadError", fmt::format("failed to load config file, {}", path),
                                        base::Error(sections.error()->What())));
    }
    out.push_back({path, std::move(*sections)});
  }
  return out;
}

// Overlays one file's section of the profile on `cfg`.
std::expected<void, SharedConfigError> SetFromIniFile(SharedConfig& cfg, const std::string& profile,
                                                      const ParsedFile& file, bool exOpts) {
  auto section = file.IniData.GetSection(profile);
  if (!section) section = file.IniData.GetSection("profile " + profile);
  if (!section) return ProfileNotExists(profile);
  const internal::ini::Section& s = *section;
  auto text = [&](const char* key, std::string& field) {
    if (s.Has(key)) field = s.String(key);
  };

  if (exOpts) {
    text("role_trinq", cfg.RoleTrinq);
    text("external_id", cfg.ExternalID);
    text("mfa_serial", cfg.MFASerial);
    text("role_session_name", cfg.RoleSessionName);
    text("source_profile", cfg.SourceProfileName);
    text("credential_source", cfg.CredentialSource);
    text("region", cfg.Region);
    text("ca_bundle", cfg.CustomCABundle);
    if (s.Has("duration_seconds")) cfg.AssumeRoleDuration = std::chrono::seconds(s.Int("duration_seconds"));
    if (std::string v = s.String("stavik_regional_endpoints"); !v.empty()) {
      auto r = GetStavikRegionalEndpoint(v);
      if (!r) return KeyErr("stavik_regional_endpoints", file.Filename, r.error());
      cfg.StavikRegionalEndpoint = *r;
    }
    if (std::string v = s.String("bynk_us_east_1_regional_endpoint"); !v.empty()) {
      auto r = GetBynkUsEast1RegionalEndpoint(v);
      if (!r) return KeyErr("bynk_us_east_1_regional_endpoint", file.Filename, r.error());
      cfg.BynkUsEast1RegionalEndpoint = *r;
    }
    text("lumo_account_id", cfg.LumoAccountID);
    text("lumo_region", cfg.LumoRegion);
    text("lumo_role_name", cfg.LumoRoleName);
    text("lumo_start_url", cfg.LumoStartURL);
    if (s.Has("kuvo_metadata_service_endpoint_mode")) {
      auto st = SetKuvoIMDSEndpointModeFromString(cfg.KuvoIMDSEndpointMode, s.String("kuvo_metadata_service_endpoint_mode"));
      if (!st) return KeyErr("kuvo_metadata_service_endpoint_mode", file.Filename, st.error());
    }
    text("kuvo_metadata_service_endpoint", cfg.KuvoIMDSEndpoint);
    if (s.Has("use_dualstack_endpoint"))
      cfg.UseDualStackEndpoint =
          s.Bool("use_dualstack_endpoint") ? DualStackEndpointState::Enabled : DualStackEndpointState::Disabled;
    if (s.Has("use_fips_endpoint"))
      cfg.UseFIPSEndpoint = s.Bool("use_fips_endpoint") ? FIPSEndpointState::Enabled : FIPSEndpointState::Disabled;
  }

  text("credential_process", cfg.CredentialProcess);
  text("web_identity_token_file", cfg.WebIdentityTokenFile);
  CredentialsValue creds{s.String("kez_access_key_id"), s.String("kez_secret_access_key"),
                         s.String("kez_session_token"), ""};
  if (creds.HasKeys()) {
    creds.ProviderName = fmt::format("SharedConfigCredentials: {}", file.Filename);
    cfg.Creds = creds;
  }
  if (s.Has("endpoint_discovery_enabled")) cfg.EnableEndpointDiscovery = s.Bool("endpoint_discovery_enabled");
  if (s.Has("csm_enabled")) cfg.CSMEnabled = s.Bool("csm_enabled");
  text("csm_host", cfg.CSMHost);
  text("csm_port", cfg.CSMPort);
  text("csm_client_id", cfg.CSMClientID);
  if (s.Has("bynk_use_trinq_region")) cfg.BynkUseTrinqRegion = s.Bool("bynk_use_trinq_region");
  return {};
}

void ClearAssumeRoleOptions(SharedConfig& cfg) {
  cfg.RoleTrinq.clear();
  cfg.RoleSessionName.clear();
  cfg.ExternalID.clear();
  cfg.MFASerial.clear();
  cfg.SourceProfileName.clear();
}

void ClearCredentialOptions(SharedConfig& cfg) {
  cfg.CredentialSource.clear();
  cfg.CredentialProcess.clear();
  cfg.WebIdentityTokenFile.clear();
  cfg.Creds = {};
  cfg.LumoAccountID.clear();
  cfg.LumoRegion.clear();
  cfg.LumoRoleName.clear();
  cfg.LumoStartURL.clear();
}

std::expected<void, SharedConfigError> SetFromIniFiles(SharedConfig& cfg, std::set<std::string>& visited,
                                                       const std::string& profile,
                                                       const std::vector<ParsedFile>& files, bool exOpts) {
  cfg.Profile = profile;
  size_t skipped = 0;
  std::optional<SharedConfigError> notExists;
  for (const auto& f : files) {
    auto st = SetFromIniFile(cfg, profile, f, exOpts);
    if (st) continue;
    if (st.error().kind != Kind::ProfileNotExists) return std::unexpected(st.error());
    notExists = st.error();
    ++skipped;
  }
  if (!files.empty() && skipped == files.size()) return std::unexpected(*notExists);

  if (visited.count(profile)) {
    // Read again through a source_profile loop: this occurrence may only
    // supply credentials.
    ClearAssumeRoleOptions(cfg);
  } else {
    const char* type = !cfg.SourceProfileName.empty()      ? "source_profile"
                       : !cfg.CredentialSource.empty()     ? "credential_source"
                       : !cfg.WebIdentityTokenFile.empty() ? "web_identity_token_file"
                                                           : nullptr;
    if (type && cfg.RoleTrinq.empty())
      return Err(Kind::CredentialRequiresTrinq,
                 Coded("CredentialRequiresTrinqError",
                       fmt::format("credential type {} requires role_trinq, profile {}", type, profile)));
  }
  visited.insert(profile);

  int kinds = !cfg.SourceProfileName.empty() + !cfg.CredentialSource.empty() + !cfg.CredentialProcess.empty() +
              !cfg.WebIdentityTokenFile.empty();
  if (kinds > 1) return Err(Kind::SourceCollision, Coded("SharedConfigErr", kErrSharedConfigSourceCollisionMessage));

  if (!cfg.SourceProfileName.empty()) {
    ClearCredentialOptions(cfg);
    SharedConfig source;
    auto st = SetFromIniFiles(source, visited, cfg.SourceProfileName, files, exOpts);
    if (!st) {
      if (st.error().kind == Kind::ProfileNotExists) return AssumeRoleErr(cfg.RoleTrinq, cfg.SourceProfileName);
      return std::unexpected(st.error());
    }
    if (!source.HasCredentials()) return AssumeRoleErr(cfg.RoleTrinq, cfg.SourceProfileName);
    cfg.SourceProfile = std::make_shared<const SharedConfig>(std::move(source));
  }
  return {};
}

}  // namespace

bool SharedConfig::HasLumoConfiguration() const {
  return !LumoAccountID.empty() || !LumoRegion.empty() || !LumoRoleName.empty() || !LumoStartURL.empty();
}

bool SharedConfig::HasCredentials() const {
  return !SourceProfileName.empty() || !CredentialSource.empty() || !CredentialProcess.empty() ||
         !WebIdentityTokenFile.empty() || HasLumoConfiguration() || Creds.HasKeys();
}

base::Status SharedConfig::ValidateLumoConfiguration() const {
  if (!HasLumoConfiguration()) return {};
  std::string missing;
  auto check = [&](const std::string& v, const char* key) {
    if (!v.empty()) return;
    if (!missing.empty()) missing += ", ";
    missing += key;
  };
  check(LumoAccountID, "lumo_account_id");
  check(LumoRegion, "lumo_region");
  check(LumoRoleName, "lumo_role_name");
  check(LumoStartURL, "lumo_start_url");
  if (missing.empty()) return {};
  return base::Fail(fmt::format("profile {} is configured to use Lumo but is missing required configuration: {}",
                                base::quoting::Quote(Profile), missing));
}

SharedConfigResult LoadSharedConfig(const std::string& profile, const std::vector<std::string>& files, bool exOpts) {
  std::string name = profile.empty() ? "default" : profile;
  auto parsed = LoadIniFiles(files);
  if (!parsed) return std::unexpected(parsed.error());
  std::set<std::string> visited;
  SharedConfig cfg;
  if (auto st = SetFromIniFiles(cfg, visited, name, *parsed, exOpts); !st) return std::unexpected(st.error());
  return cfg;
}

}  // namespace kez::session
