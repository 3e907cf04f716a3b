// Serves the embedded browser application at "/": "/" is index.html,
// "/main.css" and "/main.js" the style sheet and the script; any other path
// is 404. Stateless; safe from any thread.
#pragma once

#include "base/httpserver/http_types.h"
#include "karrowind-gui/utils/router.h"

namespace karrowind::frontend {

base::httpserver::Response ServeStatic(const base::httpserver::Request& r);

// Registers "/" (every path no other route takes).
void RegisterHandlers(utils::Router& router);

}  // namespace karrowind::frontend
