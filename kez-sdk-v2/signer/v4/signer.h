// The second-generation version-4 signer used for the metrics upload: header
// signing only ("Authorization"), of the plain HTTP request view shared with
// the SDK's signer. One Signer may sign different requests on several threads
// at once (its derived-key cache is locked); one request is signed by one
// thread at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result/result.h"
#include "kez-sdk-v2/kez/credentials.h"
#include "kez-sdk-v2/signer/internal/v4/v4.h"
#include "kez-sdk/kez/signer/v4/http_request.h"

namespace kezv2::signer::v4 {

using HttpRequest = kez::signer::v4::HttpRequest;

struct SignerOptions {
  bool DisableHeaderHoisting = false;  // presigning is not used here; kept for the option set
  bool DisableURIPathEscaping = false;
};
using SignerOption = std::function<void(SignerOptions&)>;

// The texts of one signature, for diagnostics and tests.
struct SigningDetails {
  std::string CanonicalRequest;
  std::string StringToSign;
  std::string SignedHeaders;
  std::string Signature;
};

class Signer {
 public:
  // Signs in place: "X-Vup-Date", "X-Vup-Security-Token" (with a session
  // token), "Authorization", the host override and the canonical raw query.
  // Fails only on a query it cannot read.
  base::Result<SigningDetails> SignHTTP(const Credentials& credentials, HttpRequest& request,
                                        const std::string& payload_hash, const std::string& service,
                                        const std::string& region, TimePoint signing_time,
                                        const std::vector<SignerOption>& opts = {});

  SignerOptions options;
  std::shared_ptr<internal::v4::KeyDerivator> keyDerivator;
};

Signer NewSigner(const std::vector<SignerOption>& opts = {});

// The canonical path: the opaque part up to "?", without "//", from its first
// "/" on; otherwise the escaped path; "/" when empty.
std::string GetURIPath(const kez::signer::v4::Url& url);

}  // namespace kezv2::signer::v4
