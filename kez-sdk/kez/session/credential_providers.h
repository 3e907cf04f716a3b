// Turns a credential plan into the credentials cache the session and its
// clients share: static keys, the external process, the remote provider
// (container endpoint or instance role) and the default chain ending in it.
// Providers this build does not have (single sign-on, assume role, web
// identity) become a provider that fails every retrieval with a coded error
// naming it, so a session still builds and only signing fails. Nothing is
// fetched here. Thread-safe.
#pragma once

#include "kez-sdk/kez/config.h"
#include "kez-sdk/kez/credentials/credentials.h"
#include "kez-sdk/kez/request/handlers.h"
#include "kez-sdk/kez/session/credential_plan.h"

namespace kez::session {

// Code of the error a provider missing from this build answers.
inline constexpr const char* kErrCodeProviderNotSupported = "CredentialProviderNotSupported";

// `cfg` and `handlers` are the session's as merged so far; the remote
// provider's clients are made from copies of them.
credentials::CredentialsPtr NewCredentialsFromPlan(const CredentialPlan& plan, const kez::Config& cfg,
                                                   const request::Handlers& handlers);

}  // namespace kez::session
