// The seam between the SDK's request pipeline and the signer: the pipeline's
// handler copies what signing needs from its Request into an SdkSignInput,
// calls SignSDKRequestWithCurrentTime, and stores the outcome back (error,
// SignedHeaderVals, LastSignedAt). Thread-safety as for Signer: one request is
// signed by one thread at a time.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kez-sdk/kez/signer/v4/signer.h"

namespace kez::signer::v4 {

// Name of the pipeline's signing step.
inline constexpr char kSignRequestHandlerName[] = "v4.SignRequestHandler";

struct SdkSignInput {
  // Config.Credentials is the anonymous-credentials sentinel: sent unsigned.
  bool anonymous_credentials = false;
  // Config.Credentials as a source; absent when the configuration has none.
  CredentialsSource Credentials;
  std::string signing_region;  // ClientInfo.SigningRegion
  std::string region;          // Config.Region, "" when unset
  std::string signing_name;    // ClientInfo.SigningName
  std::string service_name;    // ClientInfo.ServiceName
  bool log_signing = false;   // Config.LogLevel matches LogDebugWithSigning
  std::function<void(const std::string&)> logger;  // Config.Logger's Log
  bool not_hoist = false;                          // Request.NotHoist
  std::chrono::nanoseconds expire_time{0};         // Request.ExpireTime; > 0 presigns
  HttpRequest* http = nullptr;                     // Request.HTTPRequest
  std::shared_ptr<Body> body;                      // Request.GetBody()
};

struct SdkSignOutcome {
  bool signed_request = false;          // false for anonymous credentials
  std::optional<base::Error> error;     // goes to Request.Error
  Header SignedHeaderVals;            // Request.SignedHeaderVals (cleared on error)
  std::optional<TimePoint> last_signed_at;  // Request.LastSignedAt on success
};

// Signs an SDK request's HTTP view with the clock and options given.
SdkSignOutcome SignSDKRequestWithCurrentTime(const SdkSignInput& in, const std::function<TimePoint()>& clock,
                                            const std::vector<Option>& options = {});
// The same with the system clock and no options.
SdkSignOutcome SignSDKRequest(const SdkSignInput& in);

}  // namespace kez::signer::v4
