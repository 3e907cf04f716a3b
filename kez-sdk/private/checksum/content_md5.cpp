#include "kez-sdk/private/checksum/content_md5.h"

#include <openssl/evp.h>

#include "kez-sdk/kez/body.h"

namespace kez::priv::checksum {

void AddBodyContentMD5Handler(request::Request& r) {
  if (!r.HTTPRequest->Headers.Get("Content-Md5").empty()) return;
  if (BoolValue(r.Config.BynkDisableContentMD5Validation) || r.IsPresigned()) return;
  if (!IsReaderSeekable(r.Body.get())) {
    if (r.Config.Logger) {
      r.Config.Logger->Log("Unable to compute Content-MD5 for unseekable body, Bynk." + r.Operation->Name);
    }
    return;
  }
  std::string data;
  auto [n, err] = CopySeekableBody(data, r.Body.get());
  if (err) {
    r.Error = kezerr::New("ContentMD5", "failed to compute body MD5", err);
    return;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), digest, &len, EVP_md5(), nullptr);
  unsigned char b64[32];
  int out = EVP_EncodeBlock(b64, digest, static_cast<int>(len));
  r.HTTPRequest->Headers.Set("Content-Md5", std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(out)));
}

}  // namespace kez::priv::checksum
