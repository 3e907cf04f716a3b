// The device states ahead of a RunTask over the real scheduler and executor:
// the test-case processes see the pool as the checks left it and start with
// the parallel-mode argument; a catch takes the parallel check's error name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vytrig/state/device_state_fixture.h"
#include "vytrig/state/device_states.h"
#include "vytrig/state/state_fixture.h"

namespace vytrig::state {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class DeviceStatesRunTest : public ::testing::Test {
 protected:
  void SetUp() override { logger::ResetForTesting(); }
  void TearDown() override { logger::ResetForTesting(); }
};

constexpr const char* kMachine = R"({
  "Comment": "check, then run",
  "StartAt": "CheckDevices",
  "States": {
    "CheckDevices": {"Type": "ValidateDeviceConfiguration", "Next": "Decide"},
    "Decide": {"Type": "Choice", "Default": "CheckParallel", "FallthroughOnError": true,
               "Choices": [{"Expression": "{{$.hasValidationErrors}} == true", "Next": "Fail"}]},
    "CheckParallel": {"Type": "ValidateParallelTesting", "Next": "RunG",
                      "Catch": [{"ErrorEquals": ["ValidationError"], "Next": "Refused"}]},
    "RunG": {"Type": "RunTask", "TestGroup": "G", "ResultVar": "G_passed", "Next": "Succeed"},
    "Refused": {"Type": "LogMessage", "Level": "error", "Message": "parallel testing refused", "Next": "Fail"},
    "Succeed": {"Type": "Succeed"},
    "Fail": {"Type": "Fail"}
  }
})";

// A suite "Zlk" of one group over a two-device pool that declares the Zlk
// features of a fixture pool; its case shows its WIFI value.
struct ZlkRun {
  explicit ZlkRun(const char* fixturePool) {
    s.suite->Id = "Zlk";
    // Zlk test programs are asked for their version before they run.
    s.env.Script("G/ok",
                 "[ \"$1\" = --version ] && { echo 1.0.0; exit 0; }\n"
                 "echo \"ok $*\" >> " + s.env.dir.Path() + "/ran.txt\n"
                 "echo '<testsuites><testsuite><testcase name=\"ok\"/></testsuite></testsuites>' > \"$1/result.xml\"");
    auto& args = s.suite->Groups[0]->TestCases[0]->Execution.Linux.Args;
    args.push_back("{{devicePool.features[1].name}}={{devicePool.features[1].value}}");
    s.values.Pool = std::make_shared<device::types::DevicePool>(*s.env.Pool("pool"));
    s.values.Pool->Features = testing::FixturePool("zlk_pools.json", fixturePool)->Features;
  }
  testing::Surroundings s{{{"G", {{"ok", 0}}}}};
};

TEST_F(DeviceStatesRunTest, TestProcessesSeeTheCheckedPoolAndRunInParallel) {
  ASSERT_TRUE(validation::ValidateJSONStateMachine(kMachine));
  ZlkRun r("zlk-valid");
  r.s.values.UserData = std::make_shared<nlohmann::json>(nlohmann::json::parse(
      R"({"buildTool":{"command":["make -C {{testData.sourcePath}}"]},)"
      R"("flashTool":{"command":["flash {{testData.sourcePath}}/out"]},"vendorPath":"{{testData.sourcePath}}"})"));
  auto results = r.s.Run(kMachine);
  EXPECT_THAT(workflow::testing::Path(results),
              ElementsAre("CheckDevices", "Decide", "CheckParallel", "RunG", "Succeed"));
  auto ran = r.s.Ran();
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_THAT(ran[0], EndsWith(" WIFI=yes --parallel")) << "lower-cased value, then the parallel-mode argument";
  EXPECT_EQ(r.s.Var("G_passed"), true);
  EXPECT_THAT(r.s.Messages("ERROR"), IsEmpty());
}

TEST_F(DeviceStatesRunTest, RefusedChecksRunNothing) {
  {
    ZlkRun r("zlk-bad-values");
    auto results = r.s.Run(kMachine);
    EXPECT_THAT(workflow::testing::Path(results), ElementsAre("CheckDevices", "Decide", "Fail"));
    EXPECT_THAT(r.s.Ran(), IsEmpty());
  }
  {
    ZlkRun r("zlk-valid");  // two devices and no placeholders
    r.s.values.UserData = std::make_shared<nlohmann::json>(
        nlohmann::json::parse(R"({"buildTool":{"command":"make"},"flashTool":{"command":"flash"}})"));
    auto results = r.s.Run(kMachine);
    EXPECT_THAT(workflow::testing::Path(results),
                ElementsAre("CheckDevices", "Decide", "CheckParallel", "Refused", "Fail"));
    EXPECT_THAT(r.s.Messages("ERROR"), ElementsAre(StartsWith("found more than one device in device pool"),
                                                   "parallel testing refused"));
    EXPECT_THAT(r.s.Ran(), IsEmpty());
  }
  {
    ZlkRun r("zlk-valid");  // no build commands: an error name the catch does not list
    auto results = r.s.Run(kMachine);
    EXPECT_THAT(workflow::testing::Path(results), ElementsAre("CheckDevices", "Decide", "CheckParallel"));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[2].Error, "ValidationError: can't coerce null to a string");
    EXPECT_TRUE(workflow::EndedInFailure(results));
    EXPECT_THAT(r.s.Ran(), IsEmpty());
  }
}

}  // namespace
}  // namespace vytrig::state
