// A suite run through its JSON state machine ("state_machine.json").
#include <fmt/format.h>

#include "vytrig/command/start_suite_command.h"
#include "vytrig/logger/logger.h"
#include "vytrig/state/builders.h"
#include "vytrig/state/log_states.h"
#include "vytrig/state/run_values.h"
#include "vytrig/transitions/workflow/manager.h"

namespace vytrig::command {

base::Status StartSuiteCommand::runJSONWorkflow(const Services& s, const StartParam& param,
                                                const suite::types::SuitePtr& suite,
                                                const std::shared_ptr<device::DevicePoolManager>& pool,
                                                const std::shared_ptr<junitreporter::Reporter>& reporter,
                                                const validationnotifier::ValidationNotifierPtr& notifier,
                                                bool qualificationRun, const std::vector<std::string>& specificGroups) {
  static const std::string kWorkflowId = "Workflow";
  auto manager = workflow::NewWorkflowManager(workflow::NewStateFactory(state::SuiteStateBuilders()));
  if (auto registered = manager->RegisterStateMachineFromJson(kWorkflowId, suite->StateMachine); !registered) {
    logger::Default()->Error("state machine cannot be parsed", {logger::F("err", registered.error())});
    return registered;
  }
  manager->Subscribe(std::make_shared<state::LogSubscriber>(), kWorkflowId, workflow::kLogEvent, true);

  state::RunValues values;
  values.ExecutionId = param.ExecutionId;
  values.ExecTimestamp = param.ExecTimestamp;
  // The pool's record, by reference: it lives as long as its manager.
  values.Pool = std::shared_ptr<device::types::DevicePool>(pool, &pool->Pool());
  values.Suite = suite;
  values.UserData = std::make_shared<const nlohmann::json>(param.UserData);
  values.Config = s.Config;
  values.Scheduler = s.Scheduler;
  values.TaskManager = s.TaskManager;
  values.Reporter = reporter;
  values.ValidationNotifier = notifier;
  values.QualificationFlag = qualificationRun;
  values.StopOnFirstFailure = param.StopOnFirstFailure;
  values.SpecificTestGroups = specificGroups;
  values.SpecificTestCases = param.TestIds;
  auto ctx = workflow::NewDefaultContext();
  state::SeedContext(*ctx, values);

  auto results = manager->StartWorkflow(kWorkflowId, ctx);
  // A run that stops on a failure writes no report of its own: say where.
  if (workflow::EndedInFailure(results)) {
    const auto& last = results.back();
    logger::Default()->Error(fmt::format("the state machine stopped in state '{}': {}", last.TaskId,
                                         last.Fail.empty() ? last.Error : last.Fail));
  }
  notifier_.NotifyCompleted();
  return {};
}

}  // namespace vytrig::command
