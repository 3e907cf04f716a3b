// The checks of the runner's definition files: each takes a file's bytes,
// checks its JSON syntax (the error names line and character) and then its
// conformance to the file kind's embedded schema. They never log; callers
// report. Stateless; safe from any thread.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result/result.h"

namespace vytrig::validation {

base::Status ValidateConfig(std::string_view bytes);            // "config.json"
base::Status ValidateDevice(std::string_view bytes);            // the device file
base::Status ValidateGlobalResource(std::string_view bytes);    // "resource.json"
base::Status ValidateSuite(std::string_view bytes);             // "suite.json"
base::Status ValidateGroup(std::string_view bytes);             // "group.json"
base::Status ValidateTestCase(std::string_view bytes);          // "test.json"
base::Status ValidateJSONStateMachine(std::string_view bytes);  // "state_machine.json"

enum class Kind { Config, Device, GlobalResource, Suite, Group, TestCase, JSONStateMachine };

// The same check as the function of that kind, handing back the parsed
// document so that a caller about to read it need not parse it again.
base::Result<nlohmann::json> ValidateAndParse(Kind kind, std::string_view bytes);

}  // namespace vytrig::validation
