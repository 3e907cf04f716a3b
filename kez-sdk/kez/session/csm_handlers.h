// The two client-side monitoring steps a session adds to its handler lists
// when monitoring is on: one record per attempt and one per call, sent
// through the process-wide reporter. Stateless; run on the request's thread.
#pragma once

#include "kez-sdk/kez/request/handlers.h"

namespace kez::session {

// "kezcsm.SendAPICallMetric" to the front of Complete and
// "kezcsm.SendAPICallAttemptMetric" to the front of CompleteAttempt.
void InjectCSMHandlers(request::Handlers& h);

}  // namespace kez::session
