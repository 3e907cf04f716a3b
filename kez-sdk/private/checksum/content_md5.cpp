#include "kez-sdk/private/checksum/content_md5.h"

#include "base/base64/base64.h"
#include "base/digest/digest.h"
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
  r.HTTPRequest->Headers.Set("Content-Md5", base::base64::Encode(base::digest::Md5(data)));
}

}  // namespace kez::priv::checksum
