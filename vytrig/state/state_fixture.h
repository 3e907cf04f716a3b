// Test surroundings of the suite states: the scheduler's real surroundings
// (executor, pools, task manager), a suite whose test cases are small shell
// scripts, a real reporter and validation notifier, a context seeded as the
// suite command seeds it, and a manager that knows the suite's state types.
// Not part of the library; one fixture per test.
#pragma once

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vytrig/scheduler/scheduler_fixture.h"
#include "vytrig/state/builders.h"
#include "vytrig/state/run_values.h"
#include "vytrig/transitions/workflow/manager.h"
#include "vytrig/transitions/workflow/test_states.h"

namespace vytrig::state::testing {

// Groups of cases: group id -> (case id -> exit code). Every case appends
// its id and arguments to <dir>/ran.txt and leaves a JUnit result in its
// artifacts folder (its first argument): a pass for exit code 0, else a
// failure; a "validation" file beside its script, if any, becomes its
// validation result there.
class Surroundings {
 public:
  explicit Surroundings(const std::vector<std::pair<std::string, std::vector<std::pair<std::string, int>>>>& groups,
                        int devices = 2)
      : env({{"pool", devices}}) {
    suite->Id = "suiteX";
    suite->Version = "1.0.0";
    for (const auto& [groupId, cases] : groups) {
      auto g = std::make_shared<suite::types::TestGroup>();
      g->Id = groupId;
      for (const auto& [caseId, code] : cases) {
        const std::string verdict =
            code == 0 ? "<testcase name=\"" + caseId + "\"/>"
                      : "<testcase name=\"" + caseId + "\"><failure type=\"check\" message=\"failed\"/></testcase>";
        std::string dir =
            env.Script(groupId + "/" + caseId, "echo \"$(basename \"$PWD\") $*\" >> " + env.dir.Path() +
                                                   "/ran.txt\n"
                                                   "[ -f validation ] && cp validation \"$1/validationResult.json\"\n"
                                                   "echo '<testsuites><testsuite>" +
                                                   verdict +
                                                   "</testsuite></testsuites>' > \"$1/result.xml\"\n"
                                                   "exit " +
                                                   std::to_string(code));
        auto tc = scheduler::testing::Surroundings::Case(caseId, dir, {"{{testData.testArtifactsPath}}"});
        tc->GroupId = groupId;
        tc->UniqueId = groupId + "_" + caseId;
        g->TestCases.push_back(tc);
      }
      suite->Groups.push_back(g);
    }
    junitreporter::ReportInput in;
    in.ExecutionId = "exec-1";
    in.ExecTimestamp = "ts-1";
    in.ReportPath = env.conf->ReportPath;
    in.Suite = {suite->Id, "Suite X", suite->Version, env.dir.Path(), false};
    reporter = junitreporter::NewReporter(std::move(in), nullptr);
  }

  // The validation result a case's script leaves behind.
  void Validation(const std::string& groupId, const std::string& caseId, const std::string& json) {
    env.dir.Write("scripts/" + groupId + "/" + caseId + "/validation", json);
  }

  // Seeds the context; call after changing `values` (a pool or user data
  // set there is kept).
  workflow::ContextPtr Context() {
    values.ExecutionId = "exec-1";
    values.ExecTimestamp = "ts-1";
    if (!values.Pool) values.Pool = std::make_shared<device::types::DevicePool>(*env.Pool("pool"));
    values.Suite = suite;
    if (!values.UserData) values.UserData = std::make_shared<nlohmann::json>(nlohmann::json::object());
    values.Config = env.conf;
    values.Scheduler = env.sched;
    values.TaskManager = env.tasks;
    values.Reporter = reporter;
    values.ValidationNotifier = notifier;
    SeedContext(*ctx, values);
    return ctx;
  }

  // Runs a machine of the suite's state types over the seeded context.
  std::vector<workflow::ExecutionResult> Run(const std::string& json) {
    auto m = workflow::NewWorkflowManager(workflow::NewStateFactory(SuiteStateBuilders()));
    auto registered = m->RegisterStateMachineFromJson("Workflow", json);
    if (!registered) {
      workflow::ExecutionResult refused;
      refused.Fail = registered.error().What();
      return {refused};
    }
    m->Subscribe(logs, "Workflow", workflow::kLogEvent, true);
    return m->StartWorkflow("Workflow", Context());
  }

  // Each line of ran.txt: "<case id> <arguments>".
  std::vector<std::string> Ran() const {
    std::vector<std::string> out;
    std::ifstream in(env.dir.Path() + "/ran.txt");
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  std::vector<std::string> Messages(const std::string& level) const {
    std::vector<std::string> out;
    for (const auto& l : logs->Logs()) {
      if (l.Level == level) out.push_back(l.Message);
    }
    return out;
  }

  std::optional<bool> Var(const std::string& key) const { return ctx->Get(key).Bool(); }

  scheduler::testing::Surroundings env;
  suite::types::SuitePtr suite = std::make_shared<suite::types::Suite>();
  std::shared_ptr<junitreporter::Reporter> reporter;
  validationnotifier::ValidationNotifierPtr notifier = validationnotifier::NewValidationNotifier();
  RunValues values;
  std::shared_ptr<workflow::DefaultContext> ctx = workflow::NewDefaultContext();
  std::shared_ptr<workflow::testing::RecordingSubscriber> logs =
      std::make_shared<workflow::testing::RecordingSubscriber>();
};

// A machine of one state (its JSON object, whose Next must be "Succeed") and
// the end states the schema asks for.
inline std::string OneState(const std::string& state) {
  return R"({"Comment":"test","StartAt":"S","States":{"S":)" + state +
         R"(,"Succeed":{"Type":"Succeed"},"Fail":{"Type":"Fail"}}})";
}

}  // namespace vytrig::state::testing
