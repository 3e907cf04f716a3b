// An independent check of a version-4 "Authorization" header for tests: the
// canonical request is rebuilt from what the server received and the
// signature recomputed with the test credentials through its own HMAC chain.
#pragma once

#include <string>

#include "tests/support/scriptedhttp/scripted_server.h"

namespace sdksession {

struct AuthorizationParts {
  std::string AccessKeyID, Date, Region, Service, SignedHeaders, Signature;
};

// Splits "KEZ4-HMAC-SHA256 Credential=id/date/region/service/kez4_request,
// SignedHeaders=..., Signature=..."; false when the form differs.
bool ParseAuthorization(const std::string& header, AuthorizationParts& out);

// The signature the request should carry when signed with `secret`.
std::string ExpectedSignature(const tests::support::scriptedhttp::RecordedRequest& req, const AuthorizationParts& auth,
                              const std::string& secret);

}  // namespace sdksession
