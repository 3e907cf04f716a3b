// The runner's start-up as a user meets it: a real installation folder, the
// real program, its exit codes, output and log files.
#include <gtest/gtest.h>
#include <signal.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "base/testing/temp_dir.h"
#include "tests/support/runnerinstall/installation.h"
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

// Installations damaged by hand or by another local user: every start says
// what is wrong and ends; none hangs, crashes or prints nothing.
TEST(RunnerStartupTest, DamagedInstallationsFailWithAMessage) {
  struct Case {
    const char* name;
    std::function<void(const Installation&)> damage;
    std::vector<std::string> args;
    int code;
    std::string wantOut;
  };
  const Case cases[] = {
      {"configuration behind a loop of links",
       [](const Installation& i) {
         fs::remove(i.Root() + "/configs/config.json");
         fs::create_symlink("b", i.Root() + "/configs/a");
         fs::create_symlink("a", i.Root() + "/configs/b");
         fs::create_symlink("a", i.Root() + "/configs/config.json");
       },
       {"version"}, 1, "Too many levels of symbolic links"},
      {"configuration is a FIFO",
       [](const Installation& i) {
         fs::remove(i.Root() + "/configs/config.json");
         ::mkfifo((i.Root() + "/configs/config.json").c_str(), 0600);
       },
       {"version"}, 1, "is not a regular file"},
      {"device file is a link to /dev/zero",
       [](const Installation& i) { fs::create_symlink("/dev/zero", i.Root() + "/configs/device.json"); },
       {"run-suite"}, 1, "is not a regular file"},
      {"loop of links among the suites",
       [](const Installation& i) {
         fs::create_symlink("l2", i.Root() + "/tests/l1");
         fs::create_symlink("l1", i.Root() + "/tests/l2");
       },
       {"list-suites"}, 0, "\"suites\": null"},
      {"damaged store",
       [](const Installation& i) {
         fs::create_directories(i.Root() + "/internal/db");
         i.Write("internal/db/data.mdb", std::string(8192, 'Z'));
       },
       {"version"}, 1, "detected that internal database is corrupted - Please restart Vyt to start with a fresh database"},
  };
  for (const auto& c : cases) {
    Installation inst;
    c.damage(inst);
    auto r = inst.Run(c.args);
    EXPECT_EQ(r.exitCode, c.code) << c.name << "\n" << r.out;
    EXPECT_TRUE(Contains(r.out, c.wantOut)) << c.name << "\n" << r.out;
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

// Many suites make "list-suites" load long enough to be killed while its
// execution record is "running".
void WriteManySuites(const Installation& inst, int suites, int groups, int cases) {
  for (int s = 0; s < suites; ++s) {
    std::string suite = "S" + std::to_string(s) + "_1.0.0";
    std::string dir = "tests/" + suite + "/suite/";
    inst.Write(dir + "suite.json", R"({"id":")" + suite + R"(","title":"t","details":"d","userDataRequired":false})");
    for (int g = 0; g < groups; ++g) {
      std::string group = dir + "g" + std::to_string(g) + "/";
      inst.Write(group + "group.json", R"({"id":"g)" + std::to_string(g) + R"(","title":"t","details":"d"})");
      for (int c = 0; c < cases; ++c) {
        inst.Write(group + "c" + std::to_string(c) + "/test.json",
                   R"({"id":"c)" + std::to_string(c) + R"(","title":"t","details":"d","execution":{"timeout":1000,)"
                   R"("mac":{"cmd":"x"},"linux":{"cmd":"x"},"win":{"cmd":"x"}}})");
      }
    }
  }
}

class StoreView {
 public:
  explicit StoreView(const Installation& inst) { base::exepath::SetExecutablePathForTesting(inst.Bin()); }
  ~StoreView() {
    for (auto& m : dbmanager::GetInstances()) (void)m->Kill(false);
    base::exepath::SetExecutablePathForTesting("");
  }
  std::map<std::string, executiondb::Fields> InState(const std::string& state) {
    auto db = dbreadwrite::NewDatabase("../internal/db");
    if (!db) return {};
    auto got = executiondb::ExecutionDb(*db).GetExecutionsByState(state);
    return got ? *got : std::map<std::string, executiondb::Fields>{};
  }
};

TEST(RunnerStartupTest, KilledRunnerIsReportedOnceByNextRunSuite) {
  Installation inst;
  WriteManySuites(inst, 40, 10, 20);
  std::string killed;
  {
    StoreView store(inst);
    pid_t pid = inst.Start({"list-suites"});
    for (int i = 0; i < 5000 && killed.empty(); ++i) {
      auto running = store.InState("running");
      if (!running.empty()) killed = running.begin()->first;
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_FALSE(killed.empty()) << "the runner never showed a running record";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the runner ended before it could be killed";
    EXPECT_EQ(store.InState("running").count(killed), 1u);
  }
  // Listing commands do not groom; run-suite does, once.
  EXPECT_FALSE(Contains(inst.Run({"version"}).out, "Detected dangling past execution"));
  auto r = inst.Run({"run-suite"});
  EXPECT_TRUE(Contains(r.out, "Detected dangling past execution - marking it as detected")) << r.out;
  EXPECT_TRUE(Contains(r.out, "executionID=" + killed)) << r.out;
  {
    StoreView store(inst);
    EXPECT_EQ(store.InState("running").count(killed), 0u);
    EXPECT_EQ(store.InState("crashReported").count(killed), 1u);
    EXPECT_EQ(store.InState("stopped").size(), 2u);  // the two runs since, each stopped cleanly
  }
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
