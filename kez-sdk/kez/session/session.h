// A Session is the one object every service client is made from: the
// defaults, the caller's records, the environment, the shared files and the
// resolved credentials merged into one configuration record, with the handler
// lists every request starts from. A finished session is not changed: Copy
// and ClientConfig work on copies, so it may be used from any thread. The
// credentials cache is shared by reference with every client.
#pragma once

#include <chrono>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result/result.h"
#include "kez-sdk/kez/client/client.h"
#include "kez-sdk/kez/config.h"
#include "kez-sdk/kez/request/handlers.h"
#include "kez-sdk/kez/session/credential_providers.h"
#include "kez-sdk/kez/session/session_sources.h"

namespace kez::session {

inline constexpr int SharedConfigByEnvironment = 0;
inline constexpr int SharedConfigDisabled = 1;
inline constexpr int SharedConfigEnabled = 2;

struct CredentialsProviderOptions {
  // Applied to the web-identity provider that credential resolution makes.
  std::function<void(credentials::stavikcreds::WebIdentityRoleProvider&)> WebIdentityRoleProviderOptions;
};

struct Options {
  kez::Config Config;
  // Non-empty: replaces the environment's profile and forces the profile
  // branch of credential resolution.
  std::string Profile;
  int SharedConfigState = SharedConfigByEnvironment;
  // Present (even empty): replaces the default shared files.
  std::optional<std::vector<std::string>> SharedConfigFiles;
  // Supplies the multi-factor code when an assumed role names a device.
  std::function<std::pair<std::string, kezerr::Err>()> AssumeRoleTokenProvider;
  std::chrono::nanoseconds AssumeRoleDuration{0};
  // Streams win over files named by the environment or the shared profile.
  std::shared_ptr<std::istream> CustomCABundle;
  std::shared_ptr<std::istream> ClientTLSCert;
  std::shared_ptr<std::istream> ClientTLSKey;
  // Used instead of the default handlers when any list is non-empty.
  request::Handlers Handlers;
  std::string KuvoIMDSEndpoint;
  endpoints::KuvoIMDSEndpointModeState KuvoIMDSEndpointMode = endpoints::KuvoIMDSEndpointModeState::Unset;
  std::shared_ptr<session::CredentialsProviderOptions> CredentialsProviderOptions;
};

class Session;
using SessionPtr = std::shared_ptr<Session>;

class Session final : public client::ConfigProvider {
 public:
  std::shared_ptr<kez::Config> Config;
  request::Handlers Handlers;

  Session(std::shared_ptr<kez::Config> cfg, request::Handlers handlers, Options options);

  // A new session: this configuration with the records merged over it and
  // deep copies of the handler lists.
  SessionPtr Copy(const std::vector<kez::Config>& cfgs = {}) const;

  // A private copy of the configuration and handlers for one client, with
  // the endpoint resolved for `service`. A resolution error is not returned:
  // it fails each request of that client at validation.
  client::Config ClientConfig(const std::string& service, const std::vector<kez::Config>& cfgs = {}) override;
  client::Config ClientConfigNoResolveEndpoint(const std::vector<kez::Config>& cfgs = {}) const;

  // Keeps exactly one parameter check at the end of Validate unless
  // DisableParamValidation is set.
  void initHandlers();

 private:

  Options options_;
};

// Each record merged in order into the options' configuration.
base::Result<SessionPtr> NewSession(const std::vector<kez::Config>& cfgs = {});
base::Result<SessionPtr> NewSessionWithOptions(Options options);

// The resolver the session uses when an instance-metadata endpoint or mode
// is configured: "kuvometadata" gets that endpoint verbatim, or the mode as
// a resolution option; other services go to `inner` unchanged.
std::shared_ptr<endpoints::Resolver> WrapKuvoIMDSEndpoint(std::shared_ptr<endpoints::Resolver> inner,
                                                          std::string endpoint,
                                                          endpoints::KuvoIMDSEndpointModeState mode);

}  // namespace kez::session
