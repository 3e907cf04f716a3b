#include "kez-sdk/kez/signer/v4/sdk_request.h"

namespace kez::signer::v4 {

SdkSignOutcome SignSDKRequestWithCurrentTime(const SdkSignInput& in, const std::function<TimePoint()>& clock,
                                            const std::vector<Option>& options) {
  SdkSignOutcome out;
  if (in.anonymous_credentials) return out;
  out.signed_request = true;
  if (!in.Credentials) {
    out.error = base::Error("request signing: the request's configuration has no credentials");
    return out;
  }
  if (in.http == nullptr) {
    out.error = base::Error("request signing: the request has no HTTP request");
    return out;
  }
  const std::string region = in.signing_region.empty() ? in.region : in.signing_region;
  const std::string service = in.signing_name.empty() ? in.service_name : in.signing_name;

  Signer s;
  s.Credentials = in.Credentials;
  s.LogSigning = in.log_signing;
  s.Logger = in.logger;
  s.DisableHeaderHoisting = in.not_hoist;
  s.CurrentTimeFn = clock;
  // Object keys are sent exactly as escaped by the REST binding.
  s.DisableURIPathEscaping = service == "bynk";
  s.DisableRequestBodyOverwrite = true;
  for (const auto& opt : options) opt(s);

  const TimePoint now = clock ? clock() : std::chrono::system_clock::now();
  auto signed_out =
      s.SignWithBody(*in.http, in.body, service, region, in.expire_time, in.expire_time.count() > 0, now);
  if (!signed_out) {
    out.error = signed_out.error();
    return out;
  }
  out.SignedHeaderVals = std::move(signed_out->SignedHeaderVals);
  out.last_signed_at = now;
  return out;
}

SdkSignOutcome SignSDKRequest(const SdkSignInput& in) {
  return SignSDKRequestWithCurrentTime(in, [] { return std::chrono::system_clock::now(); });
}

}  // namespace kez::signer::v4
