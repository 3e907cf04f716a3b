// The run API of the GUI: one runner process at a time started from the
// installation's bin folder, its output streamed to every watching browser.
// Owned by main; the routes hold shares of its parts.
#pragma once

#include <memory>
#include <string>

#include "karrowind-gui/utils/router.h"

namespace karrowind::runtests {

// "vytrig_linux_x86-64": the runner's executable on this host.
std::string getExecutableName();

struct RunTestsOptions {
  std::string BackendId;  // the GUI's back-end execution id
  std::chrono::milliseconds ReaderGrace{2000};
};

// Starts the client pool, makes the execution over
// <installFolder>/bin/<getExecutableName()>, and registers
// "/api/runTests/start", "/api/runTests/monitor" and "/api/runTests/stop".
// The returned object owns the pool's thread and the run's threads.
std::shared_ptr<void> RegisterHandlers(utils::Router& router, const std::string& installFolder,
                                       RunTestsOptions options);

}  // namespace karrowind::runtests
