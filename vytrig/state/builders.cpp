#include "vytrig/state/builders.h"

#include "vytrig/state/device_states.h"
#include "vytrig/state/log_states.h"
#include "vytrig/state/report_states.h"
#include "vytrig/state/task_states.h"

namespace vytrig::state {

workflow::StateBuilders SuiteStateBuilders() {
  return {
      {"RunTask", std::make_shared<RunTaskBuilder>()},
      {"Report", std::make_shared<GenerateReportBuilder>()},
      {"SelectGroup", std::make_shared<SelectGroupBuilder>()},
      {"ValidateTestGroup", std::make_shared<ValidateTestGroupBuilder>()},
      {"ValidateTestGroupResult", std::make_shared<GenerateValidateTestGroupResultBuilder>()},
      {"LogMessage", std::make_shared<LogMessageBuilder>()},
      {"AddProductFeatures", std::make_shared<AddProductFeaturesBuilder>()},
      {"ValidateDeviceConfiguration", std::make_shared<ValidateDeviceConfigurationBuilder>()},
      {"ValidateParallelTesting", std::make_shared<ValidateParallelTestingBuilder>()},
  };
}

}  // namespace vytrig::state
