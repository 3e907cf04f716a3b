// Answers of the loopback stand-ins for the security-token service and the
// single-sign-on portal, and a reader of the form fields a request sent.
// Pure functions; safe from any thread.
#pragma once

#include <map>
#include <string>

namespace sdkservices {

// The role credentials every stand-in answer hands out.
inline constexpr const char* kRoleKeyID = "ASIAROLE000000000001";
inline constexpr const char* kRoleSecret = "role-secret";
inline constexpr const char* kRoleToken = "role-session-token";

// An XML answer of the operation; `credentials` false leaves them out,
// `expiration` "" leaves out only their expiration.
std::string StavikAnswer(const std::string& op, bool credentials = true,
                         const std::string& expiration = "2030-01-02T03:04:05Z");
std::string StavikError(const std::string& code, const std::string& message);

// A portal answer with the role credentials expiring at `expirationMillis`.
std::string LumoAnswer(long long expirationMillis);

// The decoded fields of a form body.
std::map<std::string, std::string> FormFields(const std::string& body);

}  // namespace sdkservices
