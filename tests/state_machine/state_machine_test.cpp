// vytrig run-suite on suites driven by a JSON state machine
// ("state_machine.json"), as a user runs them: a throw-away installation
// whose shell test cases call back into the runner over its loopback API.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "tests/support/runnerinstall/installation.h"

namespace vytrig::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

// $1 is "pass" or "fail"; every case appends its id to <tests>/order.txt.
constexpr const char* kCase = R"SH(#!/bin/sh
. ../../lib/vyt.sh
id=$(basename "$PWD")
echo "$id" >> ../../../../order.txt
if [ "$1" = pass ]; then vyt_pass "$id"; else vyt_fail "$id" "failed on purpose"; fi
)SH";

// A validation case: $1 is its artifacts folder; it keeps its arguments and
// reports one finding.
constexpr const char* kValidationCase = R"SH(#!/bin/sh
echo "$@" > ../../../../validate_args.txt
printf '{"wifi": "no network named lab", "clock": ""}' > "$1/validationResult.json"
)SH";

constexpr const char* kDevices = R"([
  {"id": "pool", "sku": "board", "devices": [{"id": "d1", "connectivity": {"protocol": "no-op"}}]}
])";

// RunTask -> Choice on the group's verdict -> LogMessage; a Parallel of two
// RunTasks, one of a failing group whose id holds "_"; ValidateTestGroup and
// its result state; a RunTask of a group the suite lacks, whose error a
// catch takes; Report.
constexpr const char* kMachine = R"({
  "Comment": "Process test machine",
  "StartAt": "RunA",
  "States": {
    "RunA": {"Type": "RunTask", "TestGroup": "A", "ResultVar": "A_passed", "Next": "CheckA"},
    "CheckA": {"Type": "Choice", "Default": "Fail",
               "Choices": [{"Expression": "{{$.A_passed}} == true", "Next": "SayA"}]},
    "SayA": {"Type": "LogMessage", "Level": "info", "Message": "group A passed", "Next": "Both"},
    "Both": {"Type": "Parallel", "Next": "CheckB", "Branches": [
      {"Comment": "b_grp", "StartAt": "RunB", "States": {
        "RunB": {"Type": "RunTask", "TestGroup": "b_grp", "ResultVar": "b_grp_passed", "Next": "Succeed"},
        "Succeed": {"Type": "Succeed"}, "Fail": {"Type": "Fail"}}},
      {"Comment": "C", "StartAt": "RunC", "States": {
        "RunC": {"Type": "RunTask", "TestGroup": "C", "ResultVar": "C_passed", "Next": "Succeed"},
        "Succeed": {"Type": "Succeed"}, "Fail": {"Type": "Fail"}}}]},
    "CheckB": {"Type": "Choice", "Default": "Fail",
               "Choices": [{"Expression": "!{{$.b_grp_passed}} && {{$.C_passed}}", "Next": "SayB"}]},
    "SayB": {"Type": "LogMessage", "Level": "warn", "Message": "group b_grp failed as it should", "Next": "Validate"},
    "Validate": {"Type": "ValidateTestGroup", "TestGroup": "V", "Next": "ShowValidation"},
    "ShowValidation": {"Type": "ValidateTestGroupResult", "Next": "Missing"},
    "Missing": {"Type": "RunTask", "TestGroup": "nope", "Next": "Report",
                "Catch": [{"ErrorEquals": ["RunTaskError"], "Next": "Caught"}]},
    "Caught": {"Type": "LogMessage", "Level": "info", "Message": "caught the missing group", "Next": "Report"},
    "Report": {"Type": "Report", "Next": "Succeed"},
    "Succeed": {"Type": "Succeed"},
    "Fail": {"Type": "Fail"}
  }
})";

class StateMachineTest : public ::testing::Test {
 protected:
  void SetUp() override { inst.Write("configs/device.json", kDevices); }

  // A suite of groups A (passes), b_grp (fails), C (passes) and V (a
  // validation case) with the given state machine.
  void Suite(const std::string& id, const std::string& machine) {
    const std::string suite = "tests/" + id + "_1.0.0/suite/";
    inst.Write(suite + "suite.json", R"({"id": ")" + id + R"(_1.0.0", "title": "Machine", "details": "Process tests",
                                          "userDataRequired": false})");
    fs::create_directories(inst.Root() + "/" + suite + "lib");
    fs::copy_file(VYT_EXAMPLE_SUITE "/lib/vyt.sh", inst.Root() + "/" + suite + "lib/vyt.sh");
    inst.Write(suite + "state_machine.json", machine);
    Case(suite, "A", "a_pass", R"(["pass"])", kCase);
    Case(suite, "b_grp", "b_fail", R"(["fail"])", kCase);
    Case(suite, "C", "c_pass", R"(["pass"])", kCase);
    Case(suite, "V", "v_check", R"(["{{testData.testArtifactsPath}}"])", kValidationCase);
  }

  void Case(const std::string& suite, const std::string& group, const std::string& id, const std::string& args,
            const char* script) {
    inst.Write(suite + group + "/group.json",
               R"({"id": ")" + group + R"(", "title": "Group )" + group + R"(", "details": "x"})");
    inst.Write(suite + group + "/" + id + "/test.json", R"({"id": ")" + id + R"(", "title": ")" + id +
                                                            R"(", "details": "x", "execution": {"timeout": 60000,
        "mac": {"cmd": "./run.sh"}, "linux": {"cmd": "./run.sh", "args": )" +
                                                            args + R"(},
        "win": {"cmd": "run.bat"}}})");
    const std::string path = inst.Root() + "/" + suite + group + "/" + id + "/run.sh";
    std::ofstream(path) << script;
    ::chmod(path.c_str(), 0755);
  }

  std::string Read(const std::string& rel) const { return base::testing::ReadFile(inst.Root() + "/" + rel); }

  Installation inst;
};

TEST_F(StateMachineTest, RunsTheMachineToItsReports) {
  Suite("Machine", kMachine);
  auto r = inst.Run({"run-suite", "--suite-id", "Machine_1.0.0", "--pool-id", "pool"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  EXPECT_THAT(r.out, HasSubstr("group A passed"));
  EXPECT_THAT(r.out, HasSubstr("group b_grp failed as it should")) << "b_grp_passed holds the group's own verdict";
  EXPECT_THAT(r.out, HasSubstr("The groupId 'nope' does not exist in suite 'Machine_1.0.0'."));
  EXPECT_THAT(r.out, HasSubstr("caught the missing group"));
  EXPECT_THAT(r.out, HasSubstr("Some information provided or your device configuration is invalid. Please address "
                               "the following issues which are preventing the tests from running:\n\"wifi\": no "
                               "network named lab\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("\"clock\"")));
  EXPECT_THAT(r.out, Not(HasSubstr("the state machine stopped")));
  EXPECT_THAT(Read("tests/validate_args.txt"), ::testing::EndsWith(" --validate true\n"))
      << "validation mode adds its arguments after the defined ones";

  std::vector<std::string> order;
  std::ifstream in(inst.Root() + "/tests/order.txt");
  for (std::string l; std::getline(in, l);) order.push_back(l);
  EXPECT_THAT(order, UnorderedElementsAre("a_pass", "b_fail", "c_pass"));
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), "a_pass") << "A runs before the Parallel";

  // The summary names the aggregated JUnit report; it holds the groups that ran.
  auto report = ReadAggregatedReport(r.out);
  ASSERT_FALSE(report.path.empty()) << r.out;
  ASSERT_TRUE(report.parsed) << report.path;
  EXPECT_EQ(report.tests, "3");
  EXPECT_EQ(report.failures, "1");
  EXPECT_THAT(report.groups, UnorderedElementsAre("A", "b_grp", "C")) << "validation runs are not reported";
}

TEST_F(StateMachineTest, UncaughtErrorStopsTheMachineBeforeItsReport) {
  Suite("Uncaught", R"({"Comment": "uncaught", "StartAt": "Missing", "States": {
      "Missing": {"Type": "RunTask", "TestGroup": "nope", "Next": "Report"},
      "Report": {"Type": "Report", "Next": "Succeed"},
      "Succeed": {"Type": "Succeed"}, "Fail": {"Type": "Fail"}}})");
  auto r = inst.Run({"run-suite", "--suite-id", "Uncaught_1.0.0", "--pool-id", "pool"});
  EXPECT_EQ(r.exitCode, 0) << "the machine ran; its outcome is in the log" << r.out;
  EXPECT_THAT(r.out, HasSubstr("The groupId 'nope' does not exist in suite 'Uncaught_1.0.0'."));
  EXPECT_THAT(r.out, HasSubstr("the state machine stopped in state 'Missing': RunTaskError"));
  EXPECT_THAT(r.out, Not(HasSubstr("Path to Aggregated JUnit Report")));
}

// The suite's schema names every state type the runner has; a machine of
// another type is refused while the suites are read, before any factory.
TEST_F(StateMachineTest, MachineOfAStateTypeNoRunnerKnowsIsRefused) {
  Suite("Refused", R"({"Comment": "refused", "StartAt": "Check", "States": {
      "Check": {"Type": "Teleport", "Next": "Succeed"},
      "Succeed": {"Type": "Succeed"}, "Fail": {"Type": "Fail"}}})");
  auto r = inst.Run({"run-suite", "--suite-id", "Refused_1.0.0", "--pool-id", "pool"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("unable to validate test orchestrator against schema"));
  EXPECT_THAT(r.out, HasSubstr("States.Check: Does not match a valid configuration format"));
  EXPECT_FALSE(fs::exists(inst.Root() + "/tests/order.txt"));
}

// The device-configuration state is known; a suite it has no rules for ends
// the machine after its message, before anything runs.
TEST_F(StateMachineTest, DeviceConfigurationStateEndsAMachineOfAnotherSuite) {
  Suite("Devices", R"({"Comment": "devices", "StartAt": "Check", "States": {
      "Check": {"Type": "ValidateDeviceConfiguration", "Next": "RunA"},
      "RunA": {"Type": "RunTask", "TestGroup": "A", "ResultVar": "A_passed", "Next": "Succeed"},
      "Succeed": {"Type": "Succeed"}, "Fail": {"Type": "Fail"}}})");
  auto r = inst.Run({"run-suite", "--suite-id", "Devices_1.0.0", "--pool-id", "pool"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("Unsupported suite Devices encountered in ValidateDeviceConfiguration: this state can "
                               "only be used by Vyt for Thornmoss or Vyt for Zelkos."));
  EXPECT_THAT(r.out, Not(HasSubstr("could not find builder")));
  EXPECT_FALSE(fs::exists(inst.Root() + "/tests/order.txt"));
}

}  // namespace
}  // namespace vytrig::testing
