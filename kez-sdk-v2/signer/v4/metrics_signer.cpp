#include "kez-sdk-v2/signer/v4/metrics_signer.h"

#include "kez-sdk/kez/signer/v4/crypto.h"

namespace kezv2::signer::v4 {

base::Status V4Signer::Sign(HttpRequest& request, std::string_view body, const std::string& service,
                            const std::string& region, TimePoint signing_time) {
  if (!Credentials) return base::Fail("metrics signing: no credentials provider");
  auto creds = Credentials->Retrieve();
  if (!creds) return base::Fail(creds.error());
  const std::string payload_hash = kez::signer::v4::HexLower(kez::signer::v4::Sha256(body));
  // A new signer per request: its key cache never outlives one signature.
  Signer signer = NewSigner();
  auto out = signer.SignHTTP(*creds, request, payload_hash, service, region, signing_time);
  if (!out) return base::Fail(out.error());
  return {};
}

}  // namespace kezv2::signer::v4
