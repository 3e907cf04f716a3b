// Turns a credential plan into the credentials cache the session and its
// clients share. Providers this build does not have (external process,
// single sign-on, instance role and container endpoint, assume role, web
// identity) become a provider that fails every retrieval with a coded error
// naming it, so a session still builds and only signing fails. Thread-safe.
#pragma once

#include "kez-sdk/kez/credentials/credentials.h"
#include "kez-sdk/kez/session/credential_plan.h"

namespace kez::session {

// Code of the error a provider missing from this build answers.
inline constexpr const char* kErrCodeProviderNotSupported = "CredentialProviderNotSupported";

// Builds the providers; nothing is retrieved.
credentials::CredentialsPtr NewCredentialsFromPlan(const CredentialPlan& plan);

}  // namespace kez::session
