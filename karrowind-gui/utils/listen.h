// Start of serving: the port check, the loopback listener, the address on
// the console and the user's browser opened on it. Called once from main.
#pragma once

#include <cstdint>
#include <string>

#include "base/result/result.h"
#include "karrowind-gui/utils/router.h"

namespace karrowind::utils {

// Ports other than 0 lie between 1024 and 65535.
base::Status validatePortRange(int64_t portNum);

// Listens, logs "Listening on http://localhost:<port> ...", runs
// "xdg-open" on the address and waits for it, and returns the port once
// the server is serving (it serves until the router is stopped). Fails
// with the port's range, or when the port cannot be listened on.
base::Result<std::uint16_t> UIListenAndServe(Router& router, int64_t portNum);

}  // namespace karrowind::utils
