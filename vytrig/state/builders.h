// The suite's own state types, by the type names a suite's state machine
// uses; a factory made over them also knows the workflow's built-in types.
// ValidateDeviceConfiguration and ValidateParallelTesting are not among them
// yet: a machine that uses them is refused as having an unknown type.
#pragma once

#include "vytrig/transitions/workflow/state.h"

namespace vytrig::state {

workflow::StateBuilders SuiteStateBuilders();

}  // namespace vytrig::state
