// The GUI's console log: one line on standard error with the local date
// and time in front ("2024/01/31 23:59:59 message"). Safe from any thread.
#pragma once

#include <string>

namespace karrowind::utils {

void Log(const std::string& message);

}  // namespace karrowind::utils
