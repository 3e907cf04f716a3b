// What the runner's executor needs of its surroundings: the cloud
// credentials handed to every test case and the run context's parameter
// extension. Stateless; the functions may be called from any thread.
#pragma once

#include "vytrig/executor/executor.h"

namespace vytrig::daemon {

executor::ExecutorOptions RunnerExecutorOptions();

}  // namespace vytrig::daemon
