#include "base/testing/temp_dir.h"
#include "vytrig/vytserver/handlers/executeOnHostHandler/v1/handler.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

#include "vytrig/vytserver/testsupport/fakes.h"

namespace vytrig::vytserver::handlers::executeOnHostHandler::v1 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

using base::testing::ReadFile;

// A stored run whose test folder holds an executable script "build.sh".
class ExecuteOnHostTest : public ::testing::Test {
 protected:
  base::testing::TempDir tmp_;  // first, so it goes last
  void SetUp() override {
    root_ = tmp_.Path();
    testDir_ = root_ / "suite" / "case";
    artifacts_ = root_ / "results" / "artifacts";
    fs::create_directories(testDir_);
    std::ofstream(testDir_ / "build.sh") << "#!/bin/sh\npwd\necho \"built $1\" >&2\n";
    fs::permissions(testDir_ / "build.sh", fs::perms::owner_all);
    std::ofstream(testDir_ / "plain.txt") << "not a program\n";

    tracker_ = testRunTracker::NewTestRunTracker(nullptr);
    runtypes::TestCaseInfo info;
    info.Id = "case";
    info.GroupId = "grp";
    info.UniqueId = "grp_case";
    info.DirPath = testDir_.string();
    ASSERT_TRUE(tracker_->StoreTestRun("grp_case", std::make_shared<testsupport::FakeTestRun>(
                                                       info, artifacts_.string(),
                                                       std::make_shared<testsupport::MemoryContext>())));
    auto config = config::NewServerConfig(nullptr, log_, tracker_, nullptr, nullptr);
    ASSERT_TRUE(config.has_value());
    config_ = *config;
    HostCommandOptions o;
    o.OutputGrace = 200ms;
    o.Clock = &clock_;
    handler_ = NewHandler(config_, o);
  }

  struct Answer {
    int status;
    json body;
  };
  Answer Call(json command, json extra = json::object()) {
    json req = {{"secret", config_->Secret()}, {"uniqueId", "grp_case"}, {"command", std::move(command)}};
    for (auto& [k, v] : extra.items()) req[k] = v;
    base::httpserver::Request r;
    r.method = "POST";
    r.target = "/executeOnHost/v1";
    r.body = req.dump();
    auto res = handler_->ServeHTTP(r);
    return {res.status, json::parse(res.body)};
  }

  std::shared_ptr<logger::MemorySink> sink_ = std::make_shared<logger::MemorySink>();
  logger::LoggerPtr log_ = std::make_shared<logger::Logger>("vyt_server.log", sink_, logger::Level::Debug);
  fs::path root_, testDir_, artifacts_;
  std::shared_ptr<testRunTracker::TestRunTracker> tracker_;
  std::shared_ptr<config::ServerConfig> config_;
  // Fixes the request time that default output names carry.
  base::clock::FakeClock clock_{std::chrono::system_clock::from_time_t(1700000000) + 123ms};
  std::shared_ptr<Handler> handler_;
};

TEST_F(ExecuteOnHostTest, SuccessWithDefaultOutputNames) {
  auto a = Call({{"cmd", "/bin/true"}});
  EXPECT_EQ(a.status, 200);
  std::string stamp = OutputTimestamp(std::chrono::system_clock::from_time_t(1700000000) + 123ms);
  EXPECT_EQ(stamp.size(), 23u);
  EXPECT_EQ(stamp.substr(stamp.size() - 4), ".123");
  json want = {{"data",
                {{"exitCode", 0},
                 {"timedOut", false},
                 {"stdOutFile", (artifacts_ / (stamp + ".stdout")).string()},
                 {"stdErrFile", (artifacts_ / (stamp + ".stderr")).string()}}}};
  EXPECT_EQ(a.body, want);
  EXPECT_TRUE(fs::exists(artifacts_ / (stamp + ".stdout")));
  EXPECT_TRUE(fs::exists(artifacts_ / (stamp + ".stderr")));
  EXPECT_EQ(fs::file_size(artifacts_ / (stamp + ".stdout")), 0u);
}

TEST_F(ExecuteOnHostTest, ProgramResolutionAndWorkingFolder) {
  // Found through PATH.
  auto viaPath = Call({{"cmd", "sh"}, {"args", {"-c", "echo from-path"}}}, {{"stdOutFile", "path.out"}});
  EXPECT_EQ(viaPath.status, 200) << viaPath.body;
  EXPECT_EQ(ReadFile(artifacts_ / "path.out"), "from-path\n");

  // Not in the runner's folder, so taken from the test case's folder, and
  // run there.
  auto local = Call({{"cmd", "./build.sh"}, {"args", {"x y"}}}, {{"stdOutFile", "b.out"}, {"stdErrFile", "b.err"}});
  EXPECT_EQ(local.status, 200) << local.body;
  EXPECT_EQ(ReadFile(artifacts_ / "b.out"), fs::canonical(testDir_).string() + "\n");
  EXPECT_EQ(ReadFile(artifacts_ / "b.err"), "built x y\n");

  struct Case {
    const char* name;
    std::string cmd;
    std::string wantMessage;
  };
  const Case refused[] = {
      {"empty command names the folder", "", "failed to locate executable file " + testDir_.string()},
      {"missing program", "no-such-tool", "failed to locate executable file " + (testDir_ / "no-such-tool").string()},
      {"a folder", "/tmp", "failed to locate executable file /tmp"},
  };
  for (const auto& c : refused) {
    auto a = Call({{"cmd", c.cmd}});
    EXPECT_EQ(a.status, 400) << c.name;
    EXPECT_EQ(a.body, (json{{"errorMessage", c.wantMessage}})) << c.name;
  }
}

TEST_F(ExecuteOnHostTest, OutputFilesAreSharedCreatedAndAppended) {
  json cmd = {{"cmd", "/bin/sh"}, {"args", {"-c", "echo out; echo err >&2"}}};
  auto a = Call(cmd, {{"stdOutFile", "deep/er/both.log"}, {"stdErrFile", "deep/er/both.log"}});
  EXPECT_EQ(a.status, 200);
  auto b = Call(cmd, {{"stdOutFile", "deep/er/both.log"}, {"stdErrFile", (root_ / "abs.err").string()}});
  EXPECT_EQ(b.status, 200);
  std::string both = ReadFile(artifacts_ / "deep/er/both.log");
  EXPECT_EQ(both.size(), std::string("out\nerr\nout\n").size());
  EXPECT_NE(both.find("err\n"), std::string::npos);
  EXPECT_EQ(both.substr(both.size() - 4), "out\n") << "the second call appends";
  EXPECT_EQ(ReadFile(root_ / "abs.err"), "err\n");
  EXPECT_EQ(fs::status(artifacts_ / "deep/er").permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                fs::perms::others_exec);
}

TEST_F(ExecuteOnHostTest, ExistingFoldersKeepTheirMode) {
  fs::create_directories(root_ / "shared");
  ::chmod((root_ / "shared").c_str(), 01777);
  auto a = Call({{"cmd", "/bin/true"}}, {{"stdOutFile", (root_ / "shared/out.log").string()}});
  EXPECT_EQ(a.status, 200);
  struct stat st {};
  ASSERT_EQ(::stat((root_ / "shared").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 01777u) << "the sticky bit of a shared folder stays";
  EXPECT_TRUE(fs::exists(root_ / "shared/out.log"));
}

TEST_F(ExecuteOnHostTest, ExitCodesEnvironmentAndStartFailures) {
  auto three = Call({{"cmd", "sh"}, {"args", {"-c", "exit 3"}}});
  EXPECT_EQ(three.status, 200);
  EXPECT_EQ(three.body["errorMessage"], "Command 'sh' exited with code 3.");
  EXPECT_EQ(three.body["data"]["exitCode"], 3);

  ::setenv("EOH_TEST_VAR", "runner", 1);
  auto env = Call({{"cmd", "sh"}, {"args", {"-c", "echo $EOH_TEST_VAR $EXTRA"}}, {"envVars", {{"EOH_TEST_VAR", "request"}, {"EXTRA", "x"}}}},
                  {{"stdOutFile", "env.out"}});
  EXPECT_EQ(env.status, 200);
  EXPECT_EQ(ReadFile(artifacts_ / "env.out"), "request x\n");

  auto notExecutable = Call({{"cmd", "plain.txt"}});
  EXPECT_EQ(notExecutable.status, 500);
  EXPECT_EQ(notExecutable.body["errorMessage"], "Command 'plain.txt' exited with code -1.");
  EXPECT_EQ(notExecutable.body["data"]["exitCode"], -1);

  fs::create_directories(artifacts_ / "taken");
  auto unopenable = Call({{"cmd", "/bin/true"}}, {{"stdOutFile", "taken"}});
  EXPECT_EQ(unopenable.status, 500);
  EXPECT_EQ(unopenable.body["errorMessage"], "Command '/bin/true' exited with code -1.");
}

TEST_F(ExecuteOnHostTest, TimeOutKillsTheWholeGroupAtTheLimit) {
  auto start = std::chrono::steady_clock::now();
  // The grandchild would keep the outputs open for 30 s.
  auto a = Call({{"cmd", "sh"}, {"args", {"-c", "sleep 30 & echo $! ; sleep 30"}}, {"timeout", 300'000'000}},
                {{"stdOutFile", "t.out"}});
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body["errorMessage"], "Command 'sh' timed out.");
  EXPECT_EQ(a.body["data"]["timedOut"], true);
  EXPECT_EQ(a.body["data"]["exitCode"], -1);
  EXPECT_LT(took, 5s);
  pid_t grandchild = std::stoi(ReadFile(artifacts_ / "t.out"));
  auto alive = [&] {  // running, not merely a zombie waiting to be reaped
    std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
    std::string line;
    return static_cast<bool>(std::getline(stat, line)) && line.find(") Z") == std::string::npos;
  };
  for (int i = 0; i < 100 && alive(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(alive());

  auto noLimit = Call({{"cmd", "sh"}, {"args", {"-c", "sleep 0.3"}}, {"timeout", 0}});
  EXPECT_EQ(noLimit.status, 200);
  EXPECT_EQ(noLimit.body["data"]["timedOut"], false);
  EXPECT_FALSE(noLimit.body.contains("errorMessage"));
}

TEST_F(ExecuteOnHostTest, UnknownRunAndBadBodies) {
  base::httpserver::Request r;
  r.method = "POST";
  r.body = json{{"secret", config_->Secret()}, {"uniqueId", "grp_other"}, {"command", {{"cmd", "/bin/true"}}}}.dump();
  auto res = handler_->ServeHTTP(r);
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(json::parse(res.body), (json{{"errorMessage", "the uniqueId grp_other is not valid"}}));

  r.body = json{{"secret", config_->Secret()}, {"command", {{"timeout", 1.5}}}}.dump();
  res = handler_->ServeHTTP(r);
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(json::parse(res.body)["errorMessage"].get<std::string>().rfind("malformed request body (", 0), 0u);
}

TEST(CleanPathTest, LexicalRules) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a//b/./c/../d/", "/a/b/d"}, {"", "."}, {"/", "/"}, {"/a/b/..", "/a"}, {"a/./b", "a/b"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(CleanPath(in), want) << in;
}

}  // namespace
}  // namespace vytrig::vytserver::handlers::executeOnHostHandler::v1
