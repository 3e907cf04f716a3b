// The remote executor against a real server: exit statuses and signals,
// the time-out that kills a command, arguments kept whole, megabytes of
// output, and the SFTP file operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "KarrowindLibs/remote/executor/executor.h"
#include "base/testing/process_alive.h"
#include "base/testing/temp_dir.h"
#include "tests/ssh/sshd_fixture.h"

namespace remote::executor {
namespace {

using namespace tests::ssh;  // NOLINT: the fixture's helpers

class RemoteExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = StartSshd(At("127.0.0.20"));
    ASSERT_TRUE(server_);
    auto client = NewSshClient(remote_ssh::NewDeviceSshContext(KeyHop(*server_), {}, remote_ssh::NewRemoteSsh()),
                               std::chrono::seconds(10));
    ASSERT_TRUE(client.has_value()) << client.error().What();
    auto sftp = remote_ssh::NewSftpClient(**client);
    ASSERT_TRUE(sftp.has_value()) << sftp.error().What();
    exec_ = *NewDefaultRemoteExecutor(*client, *sftp);
  }
  void TearDown() override {
    if (exec_) {
      EXPECT_TRUE(exec_->Close().has_value());
    }
  }

  struct Ran {
    std::string out, err;
    CommandStatus status;
    int state = -1;
  };
  Ran Run(const std::string& command, const std::vector<std::string>& args = {},
          std::chrono::nanoseconds timeout = std::chrono::nanoseconds(0)) {
    Ran r;
    auto session = exec_->NewSession();
    EXPECT_TRUE(session.has_value());
    if (!session) return r;
    auto c = exec_->RunCommandWithOutputStream(*session, command, args);
    EXPECT_TRUE(c.has_value()) << c.error().What();
    if (!c) return r;
    std::thread errReader([&] { r.err = remote_ssh::ReadAll(*(*c)->Stderr()).value_or("?"); });
    std::thread outReader([&] { r.out = remote_ssh::ReadAll(*(*c)->Stdout()).value_or("?"); });
    r.status = (*c)->WaitWithTimeout(timeout);
    outReader.join();
    errReader.join();
    r.state = (*c)->Status();
    (void)(*session)->Close();
    return r;
  }

  std::unique_ptr<Sshd> server_;
  std::shared_ptr<Executor> exec_;
};

TEST_F(RemoteExecutorTest, ExitStatusesAndSignalsBecomeExitErrors) {
  struct Case {
    const char* command;
    int wantCode;  // 0: success
    const char* wantText;
    int wantState;
  } cases[] = {
      {"exit 0", 0, "", kDone},
      {"echo bad >&2; exit 3", 3, "the remote command exited with status 3", kExitedWithError},
      {"kill -TERM $$", 143, "the remote command was ended by signal TERM", kExitedWithError},
  };
  for (const auto& c : cases) {
    auto r = Run(c.command);
    EXPECT_EQ(r.state, c.wantState) << c.command;
    if (c.wantCode == 0) {
      EXPECT_TRUE(r.status.has_value()) << c.command;
      continue;
    }
    ASSERT_FALSE(r.status.has_value()) << c.command;
    auto* exit = std::get_if<ExitError>(&r.status.error());
    ASSERT_NE(exit, nullptr) << c.command << ": " << ErrorText(r.status.error());
    EXPECT_EQ(exit->ExitCode, c.wantCode) << c.command;
    EXPECT_EQ(exit->What(), c.wantText) << c.command;
  }
}

TEST_F(RemoteExecutorTest, ArgumentsStayOneWordEach) {
  auto r = Run("printf '<%s>\\n'", {"-l", "a b", "it's; rm -rf x", "$HOME"});
  ASSERT_TRUE(r.status.has_value()) << r.err;
  EXPECT_EQ(r.out, "<-l>\n<a b>\n<it's; rm -rf x>\n<$HOME>\n");
}

TEST_F(RemoteExecutorTest, ATimeOutKillsTheCommandAndKeepsItsOutput) {
  std::string pidFile = server_->Home() + "/sleeper.pid";
  auto r = Run("echo started; echo $$ > sleeper.pid; exec sleep 30", {}, std::chrono::seconds(3));
  ASSERT_FALSE(r.status.has_value()) << r.out << r.err;
  auto* timeout = std::get_if<TimeoutError>(&r.status.error());
  ASSERT_NE(timeout, nullptr) << ErrorText(r.status.error());
  EXPECT_EQ(timeout->What(), "command timed out: exceeded duration of 3s");
  EXPECT_EQ(r.state, kKilled);
  EXPECT_EQ(r.out, "started\n") << r.err;
  pid_t pid = std::stoi(base::testing::ReadFile(pidFile));
  // The server handles requests in order: once a later command has run,
  // the signal has been delivered.
  ASSERT_TRUE(Run("true").status.has_value());
  EXPECT_FALSE(base::testing::ProcessAlive(pid));
}

TEST_F(RemoteExecutorTest, MegabytesOfOutputArriveWhole) {
  auto r = Run("head -c 6000000 /dev/zero | tr '\\0' z; head -c 2000000 /dev/zero | tr '\\0' e >&2");
  ASSERT_TRUE(r.status.has_value());
  EXPECT_EQ(r.out.size(), 6000000u);
  EXPECT_EQ(r.out.find_first_not_of('z'), std::string::npos);
  EXPECT_EQ(r.err.size(), 2000000u);
}

TEST_F(RemoteExecutorTest, RunCommandDrainsOutputAndReportsTheEnd) {
  auto session = exec_->NewSession();
  ASSERT_TRUE(session.has_value());
  auto r = exec_->RunCommand(**session, "head -c 3000000 /dev/zero; exit", {"4"});
  ASSERT_FALSE(r.has_value());
  ASSERT_TRUE(std::holds_alternative<ExitError>(r.error()));
  EXPECT_EQ(std::get<ExitError>(r.error()).ExitCode, 4);
}

TEST_F(RemoteExecutorTest, MkdirAllMakesTheMissingParents) {
  std::string root = server_->Home();
  ASSERT_TRUE(Run("mkdir a").status.has_value());
  ASSERT_TRUE(exec_->MkdirAll(root + "/a/b/c/").has_value());
  EXPECT_TRUE(std::filesystem::is_directory(root + "/a/b/c"));
  EXPECT_TRUE(exec_->MkdirAll(root + "/a/b").has_value()) << "an existing folder is success";
  ASSERT_TRUE(exec_->WriteRemoteFile(root + "/a/file", "x").has_value());
  auto onFile = exec_->MkdirAll(root + "/a/file");
  ASSERT_FALSE(onFile.has_value());
  EXPECT_EQ(onFile.error().What(), "mkdir " + root + "/a/file: Not a directory");
}

TEST_F(RemoteExecutorTest, FoldersTravelBothWays) {
  base::testing::TempDir local;
  local.Write("tree/top.txt", "top");
  local.Write("tree/sub/deep.txt", "deep");
  local.Write("tree/sub/empty", "");
  ::chmod((local / "tree/top.txt").c_str(), 0751);
  std::string remote = server_->Home() + "/copied";
  ASSERT_TRUE(exec_->CopyDirToRemote(local / "tree", remote).has_value());
  EXPECT_EQ(base::testing::ReadFile(remote + "/top.txt"), "top");
  EXPECT_EQ(base::testing::ReadFile(remote + "/sub/deep.txt"), "deep");
  EXPECT_EQ(std::filesystem::status(remote + "/top.txt").permissions(),
            static_cast<std::filesystem::perms>(0751));

  auto twice = exec_->CopyDirToRemote(local / "tree", remote);
  ASSERT_FALSE(twice.has_value());
  EXPECT_EQ(twice.error().What(), "mkdir " + remote + "/sub: it already exists");
  auto notDir = exec_->CopyDirToRemote(local / "tree/top.txt", remote);
  ASSERT_FALSE(notDir.has_value());
  EXPECT_EQ(notDir.error().What(), local / "tree/top.txt" + " is not a directory");

  ASSERT_TRUE(exec_->CopyDirFromRemote(remote, local / "back").has_value());
  EXPECT_EQ(base::testing::ReadFile(local / "back/sub/deep.txt"), "deep");
  EXPECT_EQ(base::testing::ReadFile(local / "back/sub/empty"), "");
  ASSERT_TRUE(exec_->CopyFileFromRemote(remote + "/top.txt", local / "one.txt").has_value());
  EXPECT_EQ(base::testing::ReadFile(local / "one.txt"), "top");

  ASSERT_TRUE(exec_->RemoveFile(remote + "/top.txt").has_value());
  EXPECT_FALSE(std::filesystem::exists(remote + "/top.txt"));
  ASSERT_TRUE(exec_->RemoveDirectory(remote).has_value());
  EXPECT_FALSE(std::filesystem::exists(remote));
}

TEST_F(RemoteExecutorTest, NothingRunsAfterClose) {
  ASSERT_TRUE(exec_->Close().has_value());
  auto session = exec_->NewSession();
  ASSERT_FALSE(session.has_value());
  EXPECT_EQ(session.error().What(), "couldn't connect a remote session with error: the SSH connection is closed\n");
  EXPECT_FALSE(exec_->WriteRemoteFile(server_->Home() + "/late", "x").has_value());
  exec_.reset();
}

}  // namespace
}  // namespace remote::executor
