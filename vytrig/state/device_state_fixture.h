// Test surroundings of the device states: pools read from the fixture device
// files in testdata/ the way the runner reads the device file (its schema,
// then its records), and one state run through the workflow manager over a
// context seeded as the suite command seeds it. Not part of the library.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "vytrig/state/builders.h"
#include "vytrig/state/run_values.h"
#include "vytrig/transitions/workflow/manager.h"
#include "vytrig/transitions/workflow/test_states.h"
#include "vytrig/validation/validation.h"

namespace vytrig::state::testing {

inline std::string TestData() { return std::string(VYT_TEST_SOURCE_DIR) + "/testdata"; }

// The pool of that id in a fixture device file; "@TESTDATA@" in the file
// stands for the testdata folder. Fails the test when it cannot be read.
inline std::shared_ptr<device::types::DevicePool> FixturePool(const std::string& file, const std::string& id) {
  std::string text = base::testing::ReadFile(TestData() + "/" + file);
  for (size_t at = text.find("@TESTDATA@"); at != std::string::npos; at = text.find("@TESTDATA@", at)) {
    text.replace(at, 10, TestData());
  }
  auto doc = validation::ValidateAndParse(validation::Kind::Device, text);
  if (!doc) {
    ADD_FAILURE() << file << ": " << doc.error().What();
    return nullptr;
  }
  auto pools = device::types::ParseDevicePools(*doc);
  if (!pools) {
    ADD_FAILURE() << file << ": " << pools.error().What();
    return nullptr;
  }
  for (auto& p : *pools) {
    if (p.Id == id) return std::make_shared<device::types::DevicePool>(std::move(p));
  }
  ADD_FAILURE() << file << " has no pool " << id;
  return nullptr;
}

inline suite::types::SuitePtr SuiteOf(const std::string& id) {
  auto s = std::make_shared<suite::types::Suite>();
  s->Id = id;
  s->Version = "1.0.0";
  return s;
}

// What the suite command seeds, for a suite of that id over the pool.
inline RunValues PoolValues(std::shared_ptr<device::types::DevicePool> pool, const std::string& suiteId) {
  RunValues v;
  v.ExecutionId = "exec-1";
  v.Pool = std::move(pool);
  v.Suite = SuiteOf(suiteId);
  v.UserData = std::make_shared<nlohmann::json>(nlohmann::json::object());
  return v;
}

struct StateRun {
  std::vector<workflow::ExecutionResult> results;
  std::vector<workflow::Log> logs;
  std::shared_ptr<workflow::DefaultContext> ctx;

  // "<LEVEL> <message>" of every log event, in order.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& l : logs) out.push_back(l.Level + " " + l.Message);
    return out;
  }
  std::optional<bool> Var(const std::string& key) const { return ctx->Get(key).Bool(); }
};

// Runs a machine (all of its states from the suite's and the built-in
// types) over a context seeded with values.
inline StateRun RunMachine(const std::string& machine, const RunValues& values) {
  StateRun run;
  run.ctx = workflow::NewDefaultContext();
  SeedContext(*run.ctx, values);
  auto m = workflow::NewWorkflowManager(workflow::NewStateFactory(SuiteStateBuilders()));
  auto registered = m->RegisterStateMachineFromJson("Workflow", machine);
  if (!registered) {
    ADD_FAILURE() << registered.error().What();
    return run;
  }
  auto logs = std::make_shared<workflow::testing::RecordingSubscriber>();
  m->Subscribe(logs, "Workflow", workflow::kLogEvent, true);
  run.results = m->StartWorkflow("Workflow", run.ctx);
  run.logs = logs->Logs();
  return run;
}

// A machine of one state whose Next is "Succeed".
inline StateRun RunState(const std::string& state, const RunValues& values) {
  return RunMachine(R"({"Comment":"test","StartAt":"S","States":{"S":)" + state +
                        R"(,"Succeed":{"Type":"Succeed"},"Fail":{"Type":"Fail"}}})",
                    values);
}

}  // namespace vytrig::state::testing
