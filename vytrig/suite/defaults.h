// The rules that fill in a suite key or a group id the user left out of a
// listing command: the newest installed suite, and the only group of a suite.
// Each failure is logged on the default logger before it is returned; the
// caller ends its command with exit code 1. Safe from any thread.
#pragma once

#include <optional>
#include <string>

#include "base/result/result.h"
#include "vytrig/suite/suite_manager.h"

namespace vytrig::suite {

// "<id>_<version>" of the suite with the newest version (by
// CompareVersionString), without logging; nothing when no suite is installed.
std::optional<std::string> NewestSuiteKey(const SuiteManager& suites);

// "<id>_<version>" of the suite with the newest version (by
// CompareVersionString); "suite-id not passed" when no suite is installed.
base::Result<std::string> DefaultSuiteKey(const SuiteManager& suites);

// The id of the suite's only group; "group-id not passed" when the suite has
// none or several, or the repository's error when the suite does not exist.
base::Result<std::string> DefaultGroupId(const SuiteManager& suites, const std::string& suiteKey);

}  // namespace vytrig::suite
