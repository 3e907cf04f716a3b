// Version-4 request signing ("KEZ4-HMAC-SHA256") of a plain HTTP request view:
// in the "Authorization" header, or presigned into the URL's query.
// A Signer is a small value and keeps no per-request state; one Signer may
// sign different requests on several threads at once. One request must not be
// signed by two threads at once.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result/result.h"
#include "kez-sdk/kez/signer/v4/derived_key_cache.h"
#include "kez-sdk/kez/signer/v4/http_request.h"

namespace kez::signer::v4 {

inline constexpr char kAlgorithm[] = "KEZ4-HMAC-SHA256";
inline constexpr char kUnsignedPayload[] = "UNSIGNED-PAYLOAD";
inline constexpr char kEmptyBodySha256[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The credential values a signature is made with.
struct CredentialsValue {
  std::string AccessKeyID;
  std::string SecretAccessKey;
  std::string SessionToken;
  std::string ProviderName;
};

// Where the signer gets its credentials, asked once per signature (after any
// old presign parameters have been removed). Its errors are returned unchanged.
using CredentialsSource = std::function<base::Result<CredentialsValue>()>;
CredentialsSource StaticCredentials(CredentialsValue value);

// What one signature produced. `SignedHeaderVals` is the signer's result;
// the texts are kept for diagnostics and tests.
struct SigningOutcome {
  Header SignedHeaderVals;  // lower-case names -> signed values
  std::string CanonicalRequest;
  std::string StringToSign;
  std::string Signature;
  std::string SignedHeaders;
  TimePoint Time;  // the signing time actually used
};

class Signer;
using Option = std::function<void(Signer&)>;

class Signer {
 public:
  CredentialsSource Credentials;
  // When set, the signing details go to `Logger` as one text.
  bool LogSigning = false;
  std::function<void(const std::string&)> Logger;
  // Presigning: keep every header a header instead of hoisting "X-Vup-" ones.
  bool DisableHeaderHoisting = false;
  // Sign the URL's escaped path as it is instead of escaping it once more.
  bool DisableURIPathEscaping = false;
  // Leave the request's body alone instead of attaching the signed body.
  bool DisableRequestBodyOverwrite = false;
  // Sign "UNSIGNED-PAYLOAD" instead of hashing the body.
  bool UnsignedPayload = false;
  // Absent means the system clock; read again when re-signing.
  std::function<TimePoint()> CurrentTimeFn;
  // Derived keys; absent means the process-wide cache.
  std::shared_ptr<DerivedKeyCache> KeyCache;

  // Signs in place with the header form; answers the signed header values.
  base::Result<Header> Sign(HttpRequest& req, std::shared_ptr<Body> body, const std::string& service,
                            const std::string& region, TimePoint signingTime) const;

  // Signs in place; presigns into the URL's query when `presign` is set, with
  // `expiry` as the URL's validity.
  base::Result<SigningOutcome> SignWithBody(HttpRequest& req, std::shared_ptr<Body> body, const std::string& service,
                                            const std::string& region, std::chrono::nanoseconds expiry, bool presign,
                                            TimePoint signingTime) const;
};

// A signer over the credentials after each option has been applied in order.
Signer NewSigner(CredentialsSource credentials, const std::vector<Option>& options = {});
Option WithUnsignedPayload();

// Drops the scheme's default port ("80" for http, "443" for https) from the
// request's host override, taking the URL's host when there is no override.
void SanitizeHostForHeader(HttpRequest& req);

}  // namespace kez::signer::v4
