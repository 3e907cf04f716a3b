// The suite's own state types, by the type names a suite's state machine
// uses; a factory made over them also knows the workflow's built-in types.
#pragma once

#include "vytrig/transitions/workflow/state.h"

namespace vytrig::state {

workflow::StateBuilders SuiteStateBuilders();

}  // namespace vytrig::state
