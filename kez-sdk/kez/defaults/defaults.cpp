#include "kez-sdk/kez/defaults/defaults.h"

#include <cstdlib>

#include "kez-sdk/kez/corehandlers/handlers.h"
#include "kez-sdk/kez/credentials/credentials.h"
#include "kez-sdk/kez/endpoints/resolver.h"
#include "kez-sdk/kez/transport/curl_client.h"

namespace kez::defaults {

kez::Config Config() {
  kez::Config c;
  const char* region = std::getenv("KEZ_REGION");
  c.WithCredentials(credentials::AnonymousCredentials())
      .WithRegion(region ? region : "")
      .WithHTTPClient(transport::DefaultClient())
      .WithEndpointResolver(endpoints::DefaultResolver())
      .WithMaxRetries(UseServiceDefaultRetries)
      .WithLogger(NewDefaultLogger())
      .WithLogLevel(LogOff);
  return c;
}

request::Handlers Handlers() {
  using namespace corehandlers;
  request::Handlers h;
  h.Validate.PushBackNamed(ValidateEndpointHandler());
  h.Validate.AfterEachFn = request::HandlerListStopOnError;
  h.Build.PushBackNamed(SDKVersionUserAgentHandler());
  h.Build.PushBackNamed(AddHostExecEnvUserAgentHander());
  h.Build.AfterEachFn = request::HandlerListStopOnError;
  h.Sign.PushBackNamed(BuildContentLengthHandler());
  h.Send.PushBackNamed(ValidateReqSigHandler());
  h.Send.PushBackNamed(SendHandler());
  h.ValidateResponse.PushBackNamed(ValidateResponseHandler());
  h.AfterRetry.PushBackNamed(AfterRetryHandler());
  return h;
}

}  // namespace kez::defaults
