// vytrig run-suite as a user runs it: a throw-away installation with a suite
// of shell test cases that call back into the runner over its loopback API.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/testing/process_alive.h"
#include "base/testing/temp_dir.h"
#include "tests/support/runnerinstall/installation.h"

namespace vytrig::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Every case appends its id to <tests>/order.txt; $1 is "pass" or "fail".
// "a_pass" stores a value that "c_pass" then reads; every case tries a key
// the context refuses and prints the answer.
constexpr const char* kCase = R"SH(#!/bin/sh
. ../../lib/vyt.sh
id=$(basename "$PWD")
echo "$id" >> ../../../../order.txt
if [ -n "$SLEEP_FIRST" ] && [ "$id" = "$SLEEP_FIRST" ]; then
  echo $$ > ../../../../sleeper.pid
  i=0
  while [ ! -e ../../../../release ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done
fi
case "$id" in
  a_pass) vyt_store shared.value '"from a"' ;;
  c_pass) echo "c read $(vyt_context_value shared.value)" ;;
esac
echo "refused: $(vyt_call setContextValue ',"key":"$bad key","value":1')"
if [ "$1" = pass ]; then vyt_pass "$id"; else vyt_fail "$id" "failed on purpose"; fi
)SH";

constexpr const char* kDevices = R"([
  {"id": "pool", "sku": "board", "devices": [{"id": "d1", "connectivity": {"protocol": "no-op"}}]},
  {"id": "other", "sku": "board", "devices": [{"id": "o1", "connectivity": {"protocol": "no-op"}}]}
])";

class RunSuiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inst.Write("configs/device.json", kDevices);
    const std::string suite = "tests/Demo_1.0.0/suite/";
    inst.Write(suite + "suite.json",
               R"({"id": "Demo_1.0.0", "title": "Demo", "details": "Process tests", "userDataRequired": false})");
    fs::create_directories(inst.Root() + "/" + suite + "lib");
    fs::copy_file(VYT_EXAMPLE_SUITE "/lib/vyt.sh", inst.Root() + "/" + suite + "lib/vyt.sh");
    inst.Write(suite + "test_orchestrator.yaml", R"(ConditionalTests:
  - Condition: "'{{pool.id}}' == 'elsewhere'"
    Tests: [{GroupId: A, CaseIds: [a_never]}]
Order:
  - [A, C]
  - [B, D]
)");
    Case(suite, "A", "a_pass", "pass");
    Case(suite, "A", "a_never", "pass");
    Case(suite, "B", "b_fail", "fail");
    Case(suite, "C", "c_pass", "pass");
    Case(suite, "D", "d_never", "pass");
  }

  void Case(const std::string& suite, const std::string& group, const std::string& id, const std::string& verdict) {
    inst.Write(suite + group + "/group.json",
               R"({"id": ")" + group + R"(", "title": "Group )" + group + R"(", "details": "x"})");
    inst.Write(suite + group + "/" + id + "/test.json", R"({"id": ")" + id + R"(", "title": ")" + id +
                                                            R"(", "details": "x", "execution": {"timeout": 60000,
        "mac": {"cmd": "./run.sh"}, "linux": {"cmd": "./run.sh", "args": [")" + verdict +
                                                            R"("]}, "win": {"cmd": "run.bat"}}})");
    const std::string script = inst.Root() + "/" + suite + group + "/" + id + "/run.sh";
    std::ofstream(script) << kCase;
    ::chmod(script.c_str(), 0755);
  }

  std::vector<std::string> Order() const {
    std::vector<std::string> out;
    std::ifstream in(inst.Root() + "/tests/order.txt");
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  Installation inst;
};

TEST_F(RunSuiteTest, RunsTheWavesAndWritesTheReports) {
  auto r = inst.Run({"run-suite", "--suite-id", "Demo_1.0.0", "--pool-id", "pool"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  auto order = Order();
  EXPECT_THAT(order, ::testing::UnorderedElementsAre("a_pass", "b_fail", "c_pass"));
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order.back(), "c_pass") << "C waits for A, which waits for nothing";
  EXPECT_THAT(r.out, HasSubstr("c read \"from a\""));
  EXPECT_THAT(r.out, HasSubstr(R"(refused: {"errorMessage":"invalid SJSON Path $bad key"})"));

  // The summary names the aggregated JUnit report; it exists and parses.
  auto report = ReadAggregatedReport(r.out);
  ASSERT_FALSE(report.path.empty()) << r.out;
  ASSERT_TRUE(report.parsed) << report.path;
  EXPECT_EQ(report.tests, "3");
  EXPECT_EQ(report.failures, "1");
  EXPECT_THAT(report.groups, ::testing::UnorderedElementsAre("A", "B", "C")) << "D is held back and not reported";
  EXPECT_TRUE(r.out.ends_with("\nNote: \n\n")) << r.out;
}

TEST_F(RunSuiteTest, RefusedOptionsExitOneWithTheirText) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string want;
  };
  const Case cases[] = {
      {"multiplier", {"--timeout-multiplier", "0.5"}, "timeout-multiplier should be greater than 1.0"},
      {"y or n", {"-u", "maybe"}, "upgrade-test-suite option can only be \"y\" or \"n\""},
      {"second pool", {"--suite-id", "Demo_1.0.0"}, "Required field pool-id is missing"},
      {"groups and skips", {"--pool-id", "pool", "-g", "A", "--skip-group-id", "B"},
       "You cannot specify specific test groups to run if you also specify test groups to skip"},
      {"test ids need a group", {"--pool-id", "pool", "--test-id", "a_pass"},
       "When using the test-id flag you must specify 1 and only 1 group-id"},
      {"unknown suite", {"--pool-id", "pool", "--suite-id", "Nope"},
       "Cannot find suite \"Nope\". Please check the suite-id entered. "},
      {"unknown version", {"--pool-id", "pool", "--suite-id", "Demo_9.9.9"},
       "Cannot find suite \"Demo\" with version \"9.9.9\". Please check the suite-id entered. "},
      {"two underscores", {"--pool-id", "pool", "--suite-id", "Demo_1_0"},
       "Cannot find suite \"Demo_1_0\" with version \"\". Please check the suite-id entered. "},
      {"unknown group", {"--pool-id", "pool", "-g", "Z,A"},
       "invalid group Ids provided: Z. Please provide valid group Ids. You can run the 'list-groups' command to see "
       "all the valid group Ids"},
      {"unknown pool", {"--pool-id", "nowhere"}, "Pool with id 'nowhere' does not exist."},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"run-suite"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = inst.Run(args);
    EXPECT_EQ(r.exitCode, 1) << c.name << "\n" << r.out;
    EXPECT_THAT(r.out, HasSubstr(c.want)) << c.name;
    EXPECT_TRUE(Order().empty()) << c.name << ": nothing ran";
  }
  auto group = inst.Run({"run-suite", "--pool-id", "pool", "-g", "Z"});
  EXPECT_THAT(group.out, HasSubstr("Unable to run suite Demo version 1.0.0 on device pool pool"));
  EXPECT_THAT(group.out, HasSubstr("Did not schedule any tests."));
}

TEST_F(RunSuiteTest, SpecificTestRunsOnlyThatCase) {
  auto r = inst.Run({"run-suite", "--pool-id", "pool", "-g", "C", "--test-id", "c_pass"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(Order(), std::vector<std::string>{"c_pass"});
  EXPECT_THAT(r.out, Not(HasSubstr("Path to Kez Qorin Vytrig Report")))
      << "a run of chosen groups is no qualification run";
}

TEST_F(RunSuiteTest, StopOnFirstFailureEndsTheProcessWithItsSummary) {
  auto r = inst.Run({"run-suite", "--pool-id", "pool", "-g", "B,C", "-s"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("Execution will stop on first test case failure"));
  const std::string line(36, '=');
  EXPECT_THAT(r.out, HasSubstr(line + "\n\nVYT stopped tests execution because it detected a test case failure."));
  EXPECT_THAT(r.out, HasSubstr("Test case failed: b_fail\nPath to Test Execution Logs: "));
  EXPECT_THAT(r.out, HasSubstr("Tests execution aborted. Test resource clean up completed."));
}

TEST_F(RunSuiteTest, NothingSelectedPrintsTheNotesAndExitsOne) {
  auto r = inst.Run({"run-suite", "--pool-id", "pool", "-g", "A", "--test-id", "a_never"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("\nNote: \n a_never was unselected due to ConditionalTests constraints\n"));
  EXPECT_THAT(r.out, HasSubstr("No tests are selected to run - check device.json configuration parameters"));
  EXPECT_THAT(r.out, HasSubstr("Did not schedule any tests."));
  for (const auto& run : inst.RunFolders()) {
    for (const auto& e : fs::directory_iterator(run)) {
      EXPECT_EQ(e.path().filename(), "logs") << "a run that fails in preparation writes no report";
    }
  }
}

// A run in a second that another run's folder already claims takes the next
// name and leaves the other run's files alone.
TEST_F(RunSuiteTest, RunsOfOneSecondKeepTheirOwnFolders) {
  // Every second of the next minute is taken, so a slow start still meets
  // a claimed name.
  constexpr int kTaken = 60;
  auto now = std::chrono::system_clock::now();
  for (int s = 0; s < kTaken; ++s) {
    std::time_t t = std::chrono::system_clock::to_time_t(now + std::chrono::seconds(s));
    std::tm tm{};
    localtime_r(&t, &tm);
    char name[32];
    std::strftime(name, sizeof name, "%Y%m%dT%H%M%S", &tm);
    inst.Write(std::string("results/") + name + "/logs/test_manager.log", "an earlier run's log\n");
  }
  auto r = inst.Run({"run-suite", "--pool-id", "pool", "-g", "C"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  int earlier = 0, claimed = 0;
  for (const auto& run : inst.RunFolders()) {
    const std::string text = base::testing::ReadFile(run + "/logs/test_manager.log");
    if (text == "an earlier run's log\n") ++earlier;
    if (run.ends_with("-1") && text.find("Environment information") != std::string::npos) ++claimed;
  }
  EXPECT_EQ(earlier, kTaken);
  EXPECT_EQ(claimed, 1);
}

pid_t WaitForPidFile(const std::string& path) {
  pid_t pid = 0;
  for (int i = 0; i < 200 && !pid; ++i) {
    std::ifstream in(path);
    in >> pid;
    if (!pid) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return pid;
}

// A second runner started while the first runs is refused, and neither
// touches the other's log files.
TEST_F(RunSuiteTest, ASecondRunnerIsRefusedAndLeavesTheFirstsLogsAlone) {
  ::setenv("SLEEP_FIRST", "c_pass", 1);
  pid_t first = inst.Start({"run-suite", "--pool-id", "pool", "-g", "C"});
  ::unsetenv("SLEEP_FIRST");
  ASSERT_GT(WaitForPidFile(inst.Root() + "/tests/sleeper.pid"), 0);
  auto second = inst.Run({"run-suite", "--pool-id", "pool", "-g", "C"});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_THAT(second.out, HasSubstr("another instance of VYT is already running"));
  inst.Write("tests/release", "");
  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  auto runs = inst.RunFolders();
  ASSERT_EQ(runs.size(), 2u);
  int finished = 0, refused = 0;
  for (const auto& run : runs) {
    std::string log = base::testing::ReadFile(run + "/logs/test_manager.log");
    if (log.find("All tests finished.") != std::string::npos) ++finished;
    if (log.find("Failed to initialize execution") != std::string::npos) ++refused;
  }
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(refused, 1);
}

// A test case that runs until the runner asks it to stop, as long-running
// suites do: it polls for cancellation, then reports and ends.
constexpr const char* kPoller = R"SH(#!/bin/sh
. ../../lib/vyt.sh
echo $$ > ../../../../poller.pid
i=0
while [ $i -lt 600 ]; do
  case "$(vyt_call pollForNotifications '')" in
    *'"cancellationRequested":true'*) echo "poller saw the cancellation"; vyt_fail p_poll "cancelled"; exit 0 ;;
  esac
  i=$((i + 1))
  sleep 0.1
done
exit 1
)SH";

TEST_F(RunSuiteTest, AnInterruptCancelsTheRunWhichEndsThroughItsNormalPath) {
  const std::string suite = "tests/Demo_1.0.0/suite/";
  inst.Write(suite + "P/group.json", R"({"id": "P", "title": "Group P", "details": "x"})");
  inst.Write(suite + "P/p_poll/test.json", R"({"id": "p_poll", "title": "poll", "details": "x", "execution":
      {"timeout": 60000, "mac": {"cmd": "./run.sh"}, "linux": {"cmd": "./run.sh"}, "win": {"cmd": "run.bat"}}})");
  inst.Write(suite + "P/p_poll/run.sh", kPoller);
  ::chmod((inst.Root() + "/" + suite + "P/p_poll/run.sh").c_str(), 0755);
  const std::string output = inst.Root() + "/runner.out";
  pid_t runner = inst.Start({"run-suite", "--pool-id", "pool", "-g", "P"}, output);
  pid_t poller = WaitForPidFile(inst.Root() + "/tests/poller.pid");
  ASSERT_GT(poller, 0);
  ::kill(runner, SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::kill(runner, SIGINT);  // ignored: one clean-up only
  int status = 0;
  ASSERT_EQ(::waitpid(runner, &status, 0), runner);
  std::string out = base::testing::ReadFile(output);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  const std::string banner = "Kez Qorin Vytrig is cleaning up resources that were created during testing";
  ASSERT_NE(out.find(banner), std::string::npos) << out;
  EXPECT_EQ(out.find(banner), out.rfind(banner)) << "the banner appears once";
  EXPECT_THAT(out, HasSubstr("Interrupt signal received."));
  EXPECT_THAT(out, HasSubstr("poller saw the cancellation"));
  EXPECT_THAT(out, HasSubstr("Path to Aggregated JUnit Report: "));
  EXPECT_FALSE(base::testing::ProcessAlive(poller));
}

TEST_F(RunSuiteTest, TestCasesDieWithAKilledRunner) {
  ::setenv("SLEEP_FIRST", "c_pass", 1);
  pid_t runner = inst.Start({"run-suite", "--pool-id", "pool", "-g", "C"});
  ::unsetenv("SLEEP_FIRST");
  pid_t testCase = WaitForPidFile(inst.Root() + "/tests/sleeper.pid");
  ASSERT_GT(testCase, 0) << "the test case never started";
  ASSERT_TRUE(base::testing::ProcessAlive(testCase));
  ::kill(runner, SIGKILL);
  ::waitpid(runner, nullptr, 0);
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = !base::testing::ProcessAlive(testCase);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(gone) << "test case " << testCase << " outlived the runner";
  ::kill(-testCase, SIGKILL);  // what the test case itself started
}

}  // namespace
}  // namespace vytrig::testing
