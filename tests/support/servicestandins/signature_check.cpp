#include "tests/support/servicestandins/signature_check.h"

#include "tests/sdksession/signature_check.h"

namespace tests::support::servicestandins {

base::Status VerifySignature(const scriptedhttp::RecordedRequest& request, const SigningKeys& keys) {
  const std::string header = request.Header("Authorization");
  sdksession::AuthorizationParts auth;
  if (!sdksession::ParseAuthorization(header, auth)) {
    return base::Fail("no version-4 Authorization header: \"" + header + "\"");
  }
  if (auth.AccessKeyID != keys.AccessKeyId || auth.Region != keys.Region || auth.Service != keys.Service) {
    return base::Fail("signed for another key, region or service: " + header);
  }
  if (request.Header("X-Vup-Date").substr(0, 8) != auth.Date) return base::Fail("signing date and scope differ");
  if (auth.Signature != sdksession::ExpectedSignature(request, auth, keys.SecretAccessKey)) {
    return base::Fail("signature differs: " + header);
  }
  return {};
}

}  // namespace tests::support::servicestandins
