// The calling thread's call stack as text lines, for reports of unexpected
// failures. Safe from any thread.
#pragma once

#include <string>
#include <vector>

namespace vytrig::common::httprest {

std::vector<std::string> CurrentStackTrace();

}  // namespace vytrig::common::httprest
