// ValidateParallelTesting: the decision table over the user's build and
// flash settings and the device count, its messages and error names, and
// the "--parallel" argument it leaves in the suite's test cases.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vytrig/state/device_state_fixture.h"
#include "vytrig/state/device_states.h"

namespace vytrig::state {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::FixturePool;
using testing::RunState;
using testing::SuiteOf;

constexpr const char* kState = R"({"Type":"ValidateParallelTesting","ResultVar":"ignored","Next":"Succeed"})";

suite::types::TestCasePtr Case(const std::string& id) {
  auto tc = std::make_shared<suite::types::TestCase>();
  tc->Id = id;
  for (auto* cmd : {&tc->Execution.Mac, &tc->Execution.Win, &tc->Execution.Linux}) {
    cmd->Cmd = "run";
    cmd->Args = {"{{testData.testArtifactsPath}}"};
  }
  return tc;
}

// Two groups of test cases, with before and after cases at both levels.
suite::types::SuitePtr TwoGroups(const std::string& id) {
  auto s = SuiteOf(id);
  s->Before = {Case("suiteBefore")};
  s->After = {Case("suiteAfter")};
  for (const auto& [groupId, cases] :
       std::vector<std::pair<std::string, std::vector<std::string>>>{{"G1", {"t1", "t2"}}, {"G2", {"t3"}}}) {
    auto g = std::make_shared<suite::types::TestGroup>();
    g->Id = groupId;
    g->Before = {Case(groupId + "Before")};
    g->After = {Case(groupId + "After")};
    for (const auto& c : cases) g->TestCases.push_back(Case(c));
    s->Groups.push_back(g);
  }
  return s;
}

// "<case> <mac args>|<win args>|<linux args>" of every case of the suite.
std::vector<std::string> Arguments(const suite::types::Suite& s) {
  std::vector<std::string> out;
  auto add = [&](const suite::types::TestCasePtr& tc) {
    std::string line = tc->Id;
    for (const auto* cmd : {&tc->Execution.Mac, &tc->Execution.Win, &tc->Execution.Linux}) {
      line += cmd == &tc->Execution.Mac ? " " : "|";
      for (size_t i = 0; i < cmd->Args.size(); ++i) line += (i ? " " : "") + cmd->Args[i];
    }
    out.push_back(line);
  };
  for (const auto& tc : s.Before) add(tc);
  for (const auto& g : s.Groups) {
    for (const auto& tc : g->Before) add(tc);
    for (const auto& tc : g->TestCases) add(tc);
    for (const auto& tc : g->After) add(tc);
  }
  for (const auto& tc : s.After) add(tc);
  return out;
}

const std::vector<std::string> kUnchanged = Arguments(*TwoGroups("Zlk"));

std::vector<std::string> Parallel() {
  std::vector<std::string> out = kUnchanged;
  for (auto& line : out) {
    if (line.starts_with("t")) line = line.substr(0, 3) + "{{testData.testArtifactsPath}} --parallel|"
                                      "{{testData.testArtifactsPath}} --parallel|"
                                      "{{testData.testArtifactsPath}} --parallel";
  }
  return out;
}

const std::string kMoreDevices =
    "found more than one device in device pool: please add {{testData.sourcePath}} placeholder for all build "
    "commands, flash commands and %s fields or keep only one device in device pool";
const std::string kPlaceholder =
    "if you intend to use the {{testData.sourcePath}} placeholder value, check that it is provided/exists in all "
    "build commands, flash commands, and %s fields; otherwise, make sure that {{testData.sourcePath}} is not used";

std::string Fill(std::string format, const std::string& value) { return format.replace(format.find("%s"), 2, value); }

std::string Missing(const char* section, const std::string& files) {
  return std::string("The following files configured in zelkosConfiguration ") + section +
         " section do not contain {{testData.sourcePath}} placeholder: " + files;
}

struct TableCase {
  const char* name;
  const char* pool;
  int devices;
  std::string userData;
  std::string message;  // empty: none
  std::string error;
  bool parallel;
};

// User data: the commands, then further members.
std::string WithCommands(const std::string& rest = "") {
  return R"({"buildTool":{"command":["make -C {{testData.sourcePath}}","make image"]},)"
         R"("flashTool":{"command":["{{sdkPath}}/flash.sh"]})" +
         rest + "}";
}
std::string NoCommands(const std::string& rest = "") {
  return R"({"buildTool":{"command":["make"]},"flashTool":{"command":["flash.sh"]})" + rest + "}";
}
// An SDK version with the given file configuration.
std::string Files(const std::string& configuration) {
  return R"(,"sdkConfiguration":{"version":"202210.00"},"zelkosFileConfiguration":)" + configuration;
}

TEST(ValidateParallelTestingTest, DecisionTable) {
  const std::string secondLacks = Files(R"({"required":{"filePath":["{{testData.sourcePath}}/a.h","/abs/b.h"]}})");
  const TableCase cases[] = {
      {"placeholders everywhere, vendor path form", "one-board", 2,
       WithCommands(R"(,"vendorPath":"{{testData.sourcePath}}/vendor")"), "", "", true},
      {"no placeholder, one device", "one-board", 1, NoCommands(R"(,"vendorPath":"/opt/vendor")"), "", "", false},
      {"no placeholder, two devices", "one-board", 2, NoCommands(R"(,"vendorPath":"/opt/vendor")"),
       Fill(kMoreDevices, "vendorPath"), kValidationError, false},
      {"placeholder in the build commands only", "one-board", 1,
       R"({"buildTool":{"command":["make -C {{testData.sourcePath}}"]},"flashTool":{"command":"flash.sh"}})",
       Fill(kPlaceholder, "vendorPath"), kValidationError, false},
      {"the SDK path does not count in the vendor path", "one-board", 1,
       WithCommands(R"(,"vendorPath":"{{sdkPath}}/v")"), Fill(kPlaceholder, "vendorPath"), kValidationError, false},
      {"a single build command as text", "one-board", 2,
       R"({"buildTool":{"command":"make -C {{testData.sourcePath}}"},)"
       R"("flashTool":{"command":["{{testData.sourcePath}}/flash"]},"vendorPath":"{{testData.sourcePath}}"})",
       "", "", true},
      {"file list with an entry lacking the placeholder, two devices", "one-board", 2, NoCommands(secondLacks),
       Fill(kMoreDevices, "zelkosFileConfiguration") + ". " + Missing("required", "/abs/b.h"), kValidationError,
       false},
      {"the same with one device", "one-board", 1, NoCommands(secondLacks), "", "", false},
      {"the same with placeholders in the commands", "one-board", 1, WithCommands(secondLacks),
       Fill(kPlaceholder, "zelkosFileConfiguration"), kValidationError, false},
      {"an entry holding a comma is two entries", "one-board", 2,
       NoCommands(Files(R"({"required":{"filePath":["{{testData.sourcePath}}/a.h,b.h"]}})")),
       Fill(kMoreDevices, "zelkosFileConfiguration") + ". " + Missing("required", "b.h"), kValidationError, false},
      {"every file entry with the placeholder, empty ones skipped", "one-board", 2,
       WithCommands(Files(R"({"required":{"filePath":["{{testData.sourcePath}}/a.h",""]}})")), "", "", true},
      {"file list without placeholders in the commands", "one-board", 1,
       NoCommands(Files(R"({"required":{"filePath":["{{testData.sourcePath}}/a.h"]}})")),
       Fill(kPlaceholder, "zelkosFileConfiguration"), kValidationError, false},
      {"an SDK version without required files: the vendor path decides", "one-board", 2,
       WithCommands(Files(R"({},"vendorPath":"{{testData.sourcePath}}")")), "", "", true},
      {"OTA off: optional files are not read", "one-board", 2,
       WithCommands(Files(R"({"required":{"filePath":["{{testData.sourcePath}}/a.h"]},)"
                          R"("optional":{"filePath":[{"not":"text"},"/abs/ota.h"]}})")),
       "", "", true},
      {"OTA on: optional files count", "one-board-ota", 2,
       NoCommands(Files(R"({"required":{"filePath":["/abs/b.h"]},)"
                        R"("optional":{"filePath":["/abs/ota.h","/abs/o2.h"]}})")),
       Fill(kMoreDevices, "zelkosFileConfiguration") + ". " + Missing("required", "/abs/b.h") + ". " +
           Missing("optional", "/abs/ota.h, /abs/o2.h"),
       kValidationError, false},
      {"OTA on with only the optional files lacking", "one-board-ota", 2,
       WithCommands(Files(R"({"required":{"filePath":["{{testData.sourcePath}}/a.h"]},)"
                          R"("optional":{"filePath":["/abs/ota.h"]}})")),
       Fill(kPlaceholder, "zelkosFileConfiguration"), kValidationError, false},
      {"no build tool", "one-board", 1, R"({"flashTool":{"command":["flash.sh"]}})",
       "failed to obtain build commands in userdata with error: can't coerce null to a string",
       "ValidationError: can't coerce null to a string", false},
      {"no flash tool", "one-board", 1, R"({"buildTool":{"command":["make"]}})",
       "failed to obtain flash commands from userdata with error: can't coerce null to a string", kValidationError,
       false},
      {"a vendor path that is no text", "one-board", 1, NoCommands(R"(,"vendorPath":{"dir":"/opt"})"),
       "failed to obtain vendor path from userdata with error: can't coerce object to a string", kValidationError,
       false},
      {"an SDK version that is null", "one-board", 1, NoCommands(R"(,"sdkConfiguration":{"version":null})"),
       "failed to obtain SDK version from userdata with error: can't coerce null to a string", kValidationError,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pool = FixturePool("parallel_pools.json", c.pool);
    ASSERT_NE(pool, nullptr);
    while (static_cast<int>(pool->Devices.size()) < c.devices) pool->Devices.push_back(pool->Devices.front());
    RunValues v;
    v.ExecutionId = "exec-7";
    v.Pool = pool;
    v.Suite = TwoGroups("Zlk");
    v.UserData = std::make_shared<nlohmann::json>(nlohmann::json::parse(c.userData));
    auto run = RunState(kState, v);
    // An error without a catch stops the run in this engine.
    ASSERT_EQ(run.results.size(), c.error.empty() ? 2u : 1u);
    EXPECT_EQ(run.results[0].Error, c.error);
    EXPECT_EQ(run.results[0].Next, "Succeed");
    EXPECT_FALSE(run.results[0].End);
    if (c.message.empty()) {
      EXPECT_THAT(run.logs, IsEmpty());
    } else {
      ASSERT_EQ(run.logs.size(), 1u);
      EXPECT_EQ(run.logs[0].Level, "ERROR");
      EXPECT_EQ(run.logs[0].Message, c.message);
      ASSERT_EQ(run.logs[0].Fields.size(), 1u);
      EXPECT_EQ(run.logs[0].Fields[0].Name, "executionId");
      EXPECT_EQ(run.logs[0].Fields[0].Value, "exec-7");
    }
    EXPECT_EQ(Arguments(*v.Suite), c.parallel ? Parallel() : kUnchanged);
  }
}

TEST(ValidateParallelTestingTest, OtherSuitesEndTheMachine) {
  for (const char* id : {"Qavn2", "zlk"}) {
    SCOPED_TRACE(id);
    RunValues v;
    v.Pool = FixturePool("parallel_pools.json", "one-board");
    v.Suite = TwoGroups(id);
    v.UserData = std::make_shared<nlohmann::json>(nlohmann::json::object());
    auto run = RunState(kState, v);
    ASSERT_EQ(run.results.size(), 1u);
    EXPECT_TRUE(run.results[0].End);
    EXPECT_EQ(run.results[0].Next, "");
    EXPECT_EQ(run.results[0].Error, "");
    ASSERT_EQ(run.logs.size(), 1u);
    EXPECT_EQ(run.logs[0].Message, "Unsupported suite " + std::string(id) +
                                       " encountered in ValidateParallelTesting: this state can only be used by Vyt "
                                       "for Thornmoss or Vyt for Zelkos.");
    EXPECT_THAT(run.logs[0].Fields, IsEmpty());
    EXPECT_EQ(Arguments(*v.Suite), kUnchanged);
  }
  // The edge-runtime suite is decided the same way as Zlk.
  RunValues v;
  v.Pool = FixturePool("parallel_pools.json", "one-board");
  v.Suite = TwoGroups("Qavn");
  v.UserData = std::make_shared<nlohmann::json>(nlohmann::json::parse(
      R"({"buildTool":{"command":"b {{sdkPath}}"},"flashTool":{"command":"f {{testData.sourcePath}}"},)"
      R"("vendorPath":"{{testData.sourcePath}}"})"));
  auto run = RunState(kState, v);
  EXPECT_THAT(run.logs, IsEmpty());
  EXPECT_EQ(Arguments(*v.Suite), Parallel());
}

TEST(ValidateParallelTestingTest, Helpers) {
  EXPECT_TRUE(containsSDKorSourceCodePath("cd {{sdkPath}}"));
  EXPECT_TRUE(containsSDKorSourceCodePath("a,{{testData.sourcePath}}/b"));
  EXPECT_FALSE(containsSDKorSourceCodePath("{{ testData.sourcePath }}"));
  EXPECT_FALSE(containsSDKorSourceCodePath("{{testData.sourcepath}}"));
  EXPECT_TRUE(filesContainSourceCodePath({}, true));
  EXPECT_TRUE(filesContainSourceCodePath({"", "{{testData.sourcePath}}/x"}, false));
  auto st = filesContainSourceCodePath({"a", "", "{{testData.sourcePath}}", "b"}, false);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().What(), Missing("optional", "a, b"));
}

}  // namespace
}  // namespace vytrig::state
