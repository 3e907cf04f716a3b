// The checks of the runner's definition files: each takes a file's bytes,
// checks its JSON syntax (the error names line and character) and then its
// conformance to the file kind's embedded schema. They never log; callers
// report. Stateless; safe from any thread.
#pragma once

#include <string_view>

#include "base/result/result.h"

namespace vytrig::validation {

base::Status ValidateConfig(std::string_view bytes);            // "config.json"
base::Status ValidateDevice(std::string_view bytes);            // the device file
base::Status ValidateGlobalResource(std::string_view bytes);    // "resource.json"
base::Status ValidateSuite(std::string_view bytes);             // "suite.json"
base::Status ValidateGroup(std::string_view bytes);             // "group.json"
base::Status ValidateTestCase(std::string_view bytes);          // "test.json"
base::Status ValidateJSONStateMachine(std::string_view bytes);  // "state_machine.json"

}  // namespace vytrig::validation
