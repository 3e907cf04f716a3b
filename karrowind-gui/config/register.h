// Registers the configuration routes of the GUI for one installation.
#pragma once

#include <string>

#include "karrowind-gui/utils/router.h"

namespace karrowind::config {

// "/api/config", "/api/config/clear", "/api/config/validate" and
// "/api/config/suiteInfo" over <installFolder>/configs and /tests.
void RegisterHandlers(utils::Router& router, const std::string& installFolder);

}  // namespace karrowind::config
