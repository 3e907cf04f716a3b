// The default configuration record and the default handler set the session
// starts from. Both return fresh values on every call.
#pragma once

#include "kez-sdk/kez/config.h"
#include "kez-sdk/kez/request/handlers.h"

namespace kez::defaults {

// Anonymous credentials, the region of "KEZ_REGION", the shared HTTP client,
// the built-in endpoint resolver, service-default retries, the
// standard-output logger and LogOff.
kez::Config Config();

request::Handlers Handlers();

}  // namespace kez::defaults
