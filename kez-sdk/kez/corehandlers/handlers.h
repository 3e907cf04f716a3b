// The core request steps every service client runs: endpoint and parameter
// checks, User-Agent, content length, re-signing of an expired request,
// sending with transport failures turned into coded errors, the status
// check and the wait before a retry. Stateless; they run on the thread that
// runs the request.
#pragma once

#include "kez-sdk/kez/request/handlers.h"

namespace kez::corehandlers {

const request::NamedHandler& ValidateEndpointHandler();
const request::NamedHandler& ValidateParametersHandler();
const request::NamedHandler& SDKVersionUserAgentHandler();
const request::NamedHandler& AddHostExecEnvUserAgentHander();
const request::NamedHandler& BuildContentLengthHandler();
const request::NamedHandler& ValidateReqSigHandler();
const request::NamedHandler& SendHandler();
const request::NamedHandler& ValidateResponseHandler();
const request::NamedHandler& AfterRetryHandler();

inline constexpr const char* kSDKName = "kez-sdk";
inline constexpr const char* kSDKVersion = "1.44.233";

}  // namespace kez::corehandlers
