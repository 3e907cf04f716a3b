// The signing step of the SDK's request pipeline: copies what signing needs
// from a request (credentials cache, signing names, clock, body) into the
// signer, signs the request's HTTP request in place and stores the outcome
// (SignedHeaderVals and LastSignedAt, or Error). Stateless; runs on the
// thread that runs the request.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kez-sdk/kez/request/handlers.h"
#include "kez-sdk/kez/request/request.h"
#include "kez-sdk/kez/signer/v4/sdk_request.h"

namespace kez::signer::v4 {

// Signs the request with the clock and signer options given; failures go to
// the request's Error.
void SignRequestWithCurrentTime(request::Request& r, const std::function<TimePoint()>& clock,
                                const std::vector<Option>& options = {});
// The same with the system clock and no options.
void SignRequest(request::Request& r);

// A named signing step using the system clock and the options.
request::NamedHandler BuildNamedHandler(const std::string& name, std::vector<Option> options = {});

// "v4.SignRequestHandler" over SignRequest.
const request::NamedHandler& SignRequestHandler();

}  // namespace kez::signer::v4
