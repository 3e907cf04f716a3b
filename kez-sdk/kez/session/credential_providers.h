// Turns a credential plan into the credentials cache the session and its
// clients share: static keys, the external process, the remote provider
// (container endpoint or instance role), the default chain ending in it,
// single sign-on, web identity, and assumed roles over any of them. Nothing
// is fetched here. Thread-safe.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "kez-sdk/kez/config.h"
#include "kez-sdk/kez/credentials/credentials.h"
#include "kez-sdk/kez/request/handlers.h"
#include "kez-sdk/kez/session/credential_plan.h"

namespace kez::credentials::stavikcreds {
class WebIdentityRoleProvider;
}

namespace kez::session {

// The caller's functions that the providers take from the session options.
struct ProviderHooks {
  // Supplies the multi-factor code of an assumed role that names a device.
  std::function<std::pair<std::string, kezerr::Err>()> AssumeRoleTokenProvider;
  // Adjusts each web-identity provider the plan makes.
  std::function<void(credentials::stavikcreds::WebIdentityRoleProvider&)> WebIdentityRoleProviderOptions;
};

// `cfg` and `handlers` are the session's as merged so far; the providers'
// clients are made from copies of them.
credentials::CredentialsPtr NewCredentialsFromPlan(const CredentialPlan& plan, const kez::Config& cfg,
                                                   const request::Handlers& handlers, const ProviderHooks& hooks = {});

}  // namespace kez::session
