// Turns client-side monitoring on for a session being built, from the
// settings its sources gave. Logs through the session's logger when there is
// one. Safe from any thread (the reporter is process-wide).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/result/result.h"
#include "kez-sdk/kez/csm/reporter.h"
#include "kez-sdk/kez/session/session_sources.h"

namespace kez::session {

using LogLine = std::function<void(const std::string&)>;

// Null when monitoring is off or its settings could not be read (logged);
// the reporter when started; the reporter's error when it cannot start.
// The caller injects the reporting handlers into the session's handlers.
base::Result<std::shared_ptr<csm::Reporter>> EnableMonitoring(const SessionSources& sources, const LogLine& log);

}  // namespace kez::session
