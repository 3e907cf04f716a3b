// The debug-dump handlers every client carries in its Send list: the signed
// request as sent, and the response head and body as the decoders read it.
// They log only at the debug level and only to the configured logger; the
// Authorization header, the session, instance-metadata and single-sign-on
// tokens, secret fields of bodies (keys, tokens, passwords, private keys,
// identity assertions) and the members that the operation's records mark
// sensitive are masked.
#pragma once

#include <string>

#include "kez-sdk/kez/request/handlers.h"

namespace kez::client {

const request::NamedHandler& LogHTTPRequestHandler();
const request::NamedHandler& LogHTTPResponseHandler();
const request::NamedHandler& LogHTTPResponseHeaderHandler();

inline constexpr const char* kMaskedValue = "****";

// The body with the values of secret-bearing fields (JSON members, XML
// elements, form fields) and PEM private-key blocks replaced by kMaskedValue.
std::string MaskBodySecrets(const std::string& body);

}  // namespace kez::client
