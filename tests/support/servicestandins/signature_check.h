// Checks a recorded request's version-4 signature the way the services do,
// through the tests' own HMAC chain (written apart from the SDK's signers,
// so a fault shared by both signers cannot hide itself). Pure function.
#pragma once

#include <string>

#include "base/result/result.h"
#include "tests/support/scriptedhttp/scripted_server.h"

namespace tests::support::servicestandins {

struct SigningKeys {
  std::string AccessKeyId;
  std::string SecretAccessKey;
  std::string Region;
  std::string Service;
};

// Recomputes the signature from the request as received (method, target,
// the headers its Authorization header names, body) and the keys; the
// reason when it is missing, made for other keys or wrong.
base::Status VerifySignature(const scriptedhttp::RecordedRequest& request, const SigningKeys& keys);

}  // namespace tests::support::servicestandins
