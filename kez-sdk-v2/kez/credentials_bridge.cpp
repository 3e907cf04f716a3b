#include "kez-sdk-v2/kez/credentials_bridge.h"

namespace kezv2 {

base::Result<Credentials> V2CredentialsProvider::Retrieve() {
  if (!V1Credentials) return base::Fail("no cached credentials to read");
  auto value = V1Credentials->GetWithContext();
  if (!value) return base::Fail(value.error());
  Credentials out;
  out.AccessKeyID = value->AccessKeyID;
  out.SecretAccessKey = value->SecretAccessKey;
  out.SessionToken = value->SessionToken;
  if (auto expires = V1Credentials->ExpiresAt(); expires) {
    out.CanExpire = true;
    out.Expires = *expires;
  }
  return out;
}

}  // namespace kezv2
