// "/api/metrics": the browser application's log entries, queued as
// metrics. Stateless; requests may run concurrently.
#pragma once

#include "base/httpserver/http_types.h"

namespace karrowind::metrics::handler {

base::httpserver::Response HandleFrontendLog(const base::httpserver::Request& r);

}  // namespace karrowind::metrics::handler
