// V4Signer signs the metrics client's requests: it reads the credentials,
// hashes the body and runs the second-generation signer. Safe for concurrent
// use when its credentials provider is.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "kez-sdk-v2/kez/credentials.h"
#include "kez-sdk-v2/signer/v4/signer.h"

namespace kezv2::signer::v4 {

class V4Signer {
 public:
  explicit V4Signer(std::shared_ptr<CredentialsProvider> credentials) : Credentials(std::move(credentials)) {}

  // `body` is the request body from its current position to its end. A
  // credentials failure is returned unchanged and leaves the request as it was.
  base::Status Sign(HttpRequest& request, std::string_view body, const std::string& service,
                    const std::string& region, TimePoint signing_time);

  std::shared_ptr<CredentialsProvider> Credentials;
};

}  // namespace kezv2::signer::v4
