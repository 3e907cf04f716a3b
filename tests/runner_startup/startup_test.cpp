// The runner's start-up as a user meets it: a real installation folder, the
// real program, its exit codes, output and log files.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "base/testing/temp_dir.h"
#include "tests/runner_startup/installation.h"
#include "base/exepath/exepath.h"
#include "vytrig/execution/single_instance.h"
#include "vytrig/persistentDatabase/dbReadWrite/database.h"
#include "vytrig/persistentDatabase/dbManager/db_manager.h"
#include "vytrig/persistentDatabase/executionDb/execution_db.h"

namespace vytrig::testing {
namespace {

namespace fs = std::filesystem;
using base::testing::ReadFile;

bool Contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

TEST(RunnerStartupTest, HelpAndVersionExitZero) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string wantOut;
  };
  const Case cases[] = {
      {"no arguments", {}, "list-suites"},
      {"--help", {"--help"}, "run-suite"},
      {"run-suite help", {"run-suite", "help"}, "Help for run-suite."},
      {"run-suite --help", {"run-suite", "--help"}, "--stop-on-first-failure"},
      {"version", {"version"}, "Kez Qorin Vytrig Version: 4.9.0\n"},
  };
  for (const auto& c : cases) {
    Installation inst;
    auto r = inst.Run(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, c.wantOut)) << c.name << "\n" << r.out;
    // Even help-only runs create the run's log folder and its three files.
    std::string run = inst.OnlyRunFolder();
    ASSERT_FALSE(run.empty()) << c.name;
    for (const char* f : {"test_manager.log", "metrics.log", "vyt_server.log"}) {
      EXPECT_TRUE(fs::exists(run + "/logs/" + f)) << c.name << " " << f;
    }
  }
}

TEST(RunnerStartupTest, RootHelpHidesDebugCommand) {
  Installation inst;
  auto r = inst.Run({});
  EXPECT_FALSE(Contains(r.out, "debug-test-suite"));
  auto debugHelp = inst.Run({"debug-test-suite", "--help"});
  EXPECT_EQ(debugHelp.exitCode, 0);
  EXPECT_TRUE(Contains(debugHelp.out, "debug-test-suite --pool-id my-pool-id  --port 1234"));
}

TEST(RunnerStartupTest, InvalidCommandLineIsLoggedAndExitsOne) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--no-such-option"},
                                        std::vector<std::string>{"no-such-command"},
                                        std::vector<std::string>{"debug-test-suite", "--port", "abc"}}) {
    Installation inst;
    auto r = inst.Run(args);
    EXPECT_EQ(r.exitCode, 1) << args[0];
    std::string run = inst.OnlyRunFolder();
    ASSERT_FALSE(run.empty());
    EXPECT_TRUE(Contains(ReadFile(run + "/logs/test_manager.log"), "Unable to start the CLI command")) << args[0];
    // The console shows only fatal lines then.
    EXPECT_FALSE(Contains(r.out, "[ERROR]")) << r.out;
  }
}

TEST(RunnerStartupTest, BadConfigurationEndsThroughPanicPath) {
  struct Case {
    const char* name;
    std::optional<std::string> config;  // none: missing
    bool asFolder = false;
  };
  const Case cases[] = {
      {"missing", std::nullopt},
      {"unreadable", std::string(), true},
      {"not json", std::string("{\"log\": ")},
      {"schema invalid", std::string(R"({"log":{"location":"x"},"configFiles":{"device":"d"},"testPath":"t",)"
                                     R"("reportPath":"r","auth":{"method":"token"}})")},
  };
  for (const auto& c : cases) {
    Installation inst;
    fs::remove(inst.Root() + "/configs/config.json");
    if (c.asFolder) {
      fs::create_directories(inst.Root() + "/configs/config.json");
    } else if (c.config) {
      inst.WriteConfig(*c.config);
    }
    auto r = inst.Run({"version"});
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_TRUE(Contains(r.out, "Unexpected runtime error: there was a problem during initialization"))
        << c.name << "\n" << r.out;
    EXPECT_FALSE(Contains(r.out, "Version: ")) << c.name;
  }
}

TEST(RunnerStartupTest, SecondInstanceIsRefused) {
  Installation inst;
  execution::FileSingleInstance holder(execution::SingleInstanceKey(inst.Bin()));
  setenv("TMPDIR", inst.TmpDir().c_str(), 1);
  ASSERT_TRUE(*holder.TryLock());
  auto r = inst.Run({"version"});
  unsetenv("TMPDIR");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Contains(r.out, "[FATAL]")) << r.out;
  EXPECT_TRUE(Contains(r.out, "Failed to initialize execution"));
  EXPECT_TRUE(Contains(r.out, "another instance of VYT is already running - please wait until it finishes and retry"));
  ASSERT_TRUE(holder.Unlock());
  EXPECT_EQ(inst.Run({"version"}).exitCode, 0);
}

TEST(RunnerStartupTest, CrashedRunIsReportedOnceByNextRunSuite) {
  Installation inst;
  {
    base::exepath::SetExecutablePathForTesting(inst.Bin());
    auto db = dbreadwrite::NewDatabase("../internal/db");
    ASSERT_TRUE(db);
    executiondb::ExecutionDb exec(*db);
    ASSERT_TRUE(exec.InsertNewExecution("killed-run", "running"));
    for (auto& m : dbmanager::GetInstances()) ASSERT_TRUE(m->Kill(false));
    base::exepath::SetExecutablePathForTesting("");
  }
  // Listing commands do not groom; run-suite does.
  inst.Run({"version"});
  auto states = [&] {
    base::exepath::SetExecutablePathForTesting(inst.Bin());
    executiondb::ExecutionDb exec(*dbreadwrite::NewDatabase("../internal/db"));
    std::map<std::string, size_t> counts;
    for (const char* s : {"running", "crashReported", "stopped"}) {
      auto got = exec.GetExecutionsByState(s);
      counts[s] = got ? got->count("killed-run") : 99;
      if (std::string(s) == "stopped") counts["stoppedAll"] = got ? got->size() : 99;
    }
    for (auto& m : dbmanager::GetInstances()) (void)m->Kill(false);
    base::exepath::SetExecutablePathForTesting("");
    return counts;
  };
  EXPECT_EQ(states()["running"], 1u);
  auto r = inst.Run({"run-suite"});
  EXPECT_TRUE(Contains(r.out, "Detected dangling past execution - marking it as detected")) << r.out;
  auto after = states();
  EXPECT_EQ(after["running"], 0u);
  EXPECT_EQ(after["crashReported"], 1u);
  EXPECT_EQ(after["stoppedAll"], 2u);  // the two runs since, each stopped cleanly
  auto again = inst.Run({"run-suite"});
  EXPECT_FALSE(Contains(again.out, "Detected dangling past execution")) << again.out;
}

TEST(RunnerStartupTest, RunnerKilledDuringStartLeavesUsableInstallation) {
  Installation inst;
  // Killed at any point of its start, the runner leaves no lock and no
  // damaged store behind.
  pid_t pid = inst.Start({"version"});
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  auto r = inst.Run({"version"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
}

}  // namespace
}  // namespace vytrig::testing
