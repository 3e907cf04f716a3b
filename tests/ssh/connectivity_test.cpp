// The "ssh" connectivity against real servers: device records with key
// files, pinned host keys and jump hosts; commands with input, variables,
// exit codes and time-outs; copies by "cat >" with paths that need
// quoting, under sudo, and over SFTP for Windows devices.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/testing/temp_dir.h"
#include "tests/ssh/sshd_fixture.h"
#include "vytrig/vytserver/device/connectivity/ssh/ssh.h"

namespace vytrig::vytserver::device::connectivity::ssh {
namespace {

using namespace tests::ssh;  // NOLINT: the fixture's helpers
namespace records = vytrig::device::types;

// The device record of a server: its user key and a file pinning its host
// key in known-hosts form.
records::Connectivity RecordFor(const Sshd& s, const base::testing::TempDir& dir) {
  records::Connectivity c;
  c.Protocol = "ssh";
  c.Ip = s.Address();
  c.Port = s.Port();
  std::string keys = dir / "pinned_keys";
  std::string known = std::filesystem::exists(keys) ? base::testing::ReadFile(keys) : "";
  dir.Write("pinned_keys", known + s.Address() + " " + s.HostKeyLine() + "\n");
  c.PublicKeyPath = keys;
  c.AuthInfo = records::Auth{"pki", {s.User(), "", s.UserKeyPath()}};
  return c;
}

class SshConnectivityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SshdOptions o = At("127.0.0.30");
    o.AcceptEnv = {"GREETING"};
    server_ = StartSshd(o);
    ASSERT_TRUE(server_);
    record_ = RecordFor(*server_, dir_);
  }

  std::shared_ptr<connectable::Connection> Connect(const std::string& os) {
    auto creator = NewConnectionCreator();
    EXPECT_TRUE(creator->Validate(record_).has_value());
    auto conn = creator->Connect(record_, {os});
    EXPECT_TRUE(conn.has_value()) << conn.error().What();
    return conn ? *conn : nullptr;
  }

  base::Result<ExecuteOnDeviceResponse> Exec(ShellRunner& r, const std::string& line,
                                             std::map<std::string, std::string> env = {}, std::string in = "",
                                             std::chrono::nanoseconds timeout = std::chrono::nanoseconds(0)) {
    ExecuteOnDeviceRequest req;
    req.Command.CommandLine = line;
    req.Command.EnvVars = std::move(env);
    req.Command.Timeout = timeout.count();
    req.StdIn = std::move(in);
    return r.ExecuteOnDevice(req, nullptr);
  }

  base::Status Copy(ShellRunner& r, const std::string& source, const std::string& target, const std::string& os,
                    bool sudo = false) {
    CopyToDeviceRequest req;
    req.SourcePath = source;
    req.TargetPath = target;
    req.UseSudo = sudo;
    return r.CopyToDevice(req, nullptr, os);
  }

  base::testing::TempDir dir_;
  std::unique_ptr<Sshd> server_;
  records::Connectivity record_;
};

TEST_F(SshConnectivityTest, CommandsReportOutputExitCodesAndTimeOuts) {
  auto conn = Connect("linux");
  ASSERT_TRUE(conn);
  EXPECT_EQ(conn->AsSerialRunner(), nullptr);
  auto shell = conn->AsShellRunner();
  ASSERT_TRUE(shell);

  auto echoed = Exec(*shell, "cat; echo \" $GREETING\"", {{"GREETING", "hi there"}}, "from the test");
  ASSERT_TRUE(echoed.has_value()) << echoed.error().What();
  EXPECT_EQ(echoed->StdOut, "from the test hi there\n");
  EXPECT_EQ(echoed->ExitCode, 0);

  auto failed = Exec(*shell, "echo out; echo why >&2; exit 3");
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->ExitCode, 3);
  EXPECT_EQ(failed->StdErr, "why\n");
  EXPECT_FALSE(failed->TimedOut);

  auto slow = Exec(*shell, "echo begun; sleep 20; echo never", {}, "", std::chrono::seconds(1));
  ASSERT_TRUE(slow.has_value());
  EXPECT_TRUE(slow->TimedOut);
  EXPECT_EQ(slow->ExitCode, 0);
  EXPECT_EQ(slow->StdOut, "begun\n");

  auto big = Exec(*shell, "head -c 4000000 /dev/zero");
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->StdOut.size(), 4000000u);

  // The server accepts only the variables its configuration names.
  auto refused = Exec(*shell, "true", {{"SECRET_TOKEN", "x"}});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().What().rfind("failed to execute on device: failed to set environment variable "
                                         "'SECRET_TOKEN': ",
                                         0),
            0u)
      << refused.error().What();

  ASSERT_TRUE(conn->Disconnect().has_value());
  auto late = Exec(*shell, "true");
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error().What(),
            "failed to execute on device: couldn't connect a remote session with error: the SSH connection is "
            "closed\n");
}

TEST_F(SshConnectivityTest, FilesGoByCatWithTheirNamesTakenLiterally) {
  auto conn = Connect("Linux");
  ASSERT_TRUE(conn);
  auto shell = conn->AsShellRunner();
  std::string home = server_->Home();
  std::string image = dir_.Write("image.bin", std::string(3000000, 'i'));
  std::string empty = dir_.Write("empty", "");

  for (const std::string name : {"plain.bin", "with space.bin", "it's.bin", "semi;colon $(touch pwned).bin"}) {
    ASSERT_TRUE(Copy(*shell, image, home + "/" + name, "linux").has_value()) << name;
    EXPECT_EQ(std::filesystem::file_size(home + "/" + name), 3000000u) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(home + "/pwned"));
  ASSERT_TRUE(Copy(*shell, empty, home + "/empty.txt", "").has_value());
  EXPECT_EQ(base::testing::ReadFile(home + "/empty.txt"), "");

  // Folders: made one by one, the top one must not exist yet.
  dir_.Write("tree/a.txt", "a");
  dir_.Write("tree/sub dir/b.txt", "b");
  ASSERT_TRUE(Copy(*shell, dir_ / "tree", home + "/tree copy", "linux").has_value());
  EXPECT_EQ(base::testing::ReadFile(home + "/tree copy/sub dir/b.txt"), "b");
  auto again = Copy(*shell, dir_ / "tree", home + "/tree copy", "linux");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().What(), "failed to copy file '" + dir_ / "tree" +
                                      "' to device: directory copy failed: directory creation failed: the remote "
                                      "command exited with status 1. Error output: mkdir: cannot create directory '" +
                                      home + "/tree copy': File exists\n");

  // With sudo the redirect runs in a shell under it.
  server_->AddCommand("sudo", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$HOME/sudo.args\"\nexec \"$@\"\n");
  ASSERT_TRUE(Copy(*shell, image, home + "/as root's.bin", "linux", true).has_value());
  EXPECT_EQ(base::testing::ReadFile(home + "/sudo.args"), "/bin/sh\n-c\ncat > '" + home + "/as root'\\''s.bin'\n");
  EXPECT_EQ(std::filesystem::file_size(home + "/as root's.bin"), 3000000u);

  // A connection made for a Linux device has no SFTP client.
  auto windowsCopy = Copy(*shell, image, home + "/w.bin", "windows");
  ASSERT_FALSE(windowsCopy.has_value());
  EXPECT_EQ(windowsCopy.error().What(), "failed to copy file '" + image +
                                            "' to device: file copy failed: the remote executor has no SFTP client "
                                            "for file operations");
  ASSERT_TRUE(conn->Disconnect().has_value());
}

TEST_F(SshConnectivityTest, WindowsDevicesCopyOverSftp) {
  auto conn = Connect("WinDows");
  ASSERT_TRUE(conn);
  auto shell = conn->AsShellRunner();
  std::string home = server_->Home();
  std::string tool = dir_.Write("tree/tool.exe", "MZ");
  ::chmod(tool.c_str(), 0750);
  dir_.Write("tree/lib/x.dll", "dll");
  ASSERT_TRUE(Copy(*shell, tool, home + "/tool.exe", "windows").has_value());
  EXPECT_EQ(std::filesystem::status(home + "/tool.exe").permissions(), static_cast<std::filesystem::perms>(0750));
  // The parents of a folder's target are made as needed.
  ASSERT_TRUE(Copy(*shell, dir_ / "tree", home + "/deploy/app", "WINDOWS", true).has_value());
  EXPECT_EQ(base::testing::ReadFile(home + "/deploy/app/lib/x.dll"), "dll");
  ASSERT_TRUE(conn->Disconnect().has_value());
}

TEST_F(SshConnectivityTest, ADeviceBehindAJumpHostIsReachedThroughItsProxyChain) {
  auto jump = StartSshd(At("127.0.0.31"));
  ASSERT_TRUE(jump);
  record_.ProxyChain = {RecordFor(*jump, dir_)};
  auto conn = Connect("");
  ASSERT_TRUE(conn);
  auto r = Exec(*conn->AsShellRunner(), "echo $SSH_CONNECTION");
  ASSERT_TRUE(r.has_value());
  EXPECT_NE(r->StdOut.find(" 127.0.0.30 " + std::to_string(server_->Port())), std::string::npos) << r->StdOut;
  EXPECT_NE(jump->Log().find("target 127.0.0.30 port " + std::to_string(server_->Port())), std::string::npos);
  ASSERT_TRUE(conn->Disconnect().has_value());
}

TEST_F(SshConnectivityTest, AFailedConnectionNamesItsCause) {
  // Another host's key pinned for the device: every attempt fails the check.
  auto other = StartSshd(At("127.0.0.32"));
  ASSERT_TRUE(other);
  dir_.Write("pinned_keys", "127.0.0.30 " + other->HostKeyLine() + "\n");
  utils::executor::ConnectOptions quick;
  quick.RetryPause = std::chrono::milliseconds(1);
  int attempts = 0;
  auto start = std::chrono::steady_clock::now();
  quick.Now = [&] {
    // Each look at the clock after an attempt moves it on by 25 seconds.
    return start + std::chrono::seconds(25) * attempts++;
  };
  auto creator = NewConnectionCreator(utils::NewSSHExecutorWrapper(quick));
  auto conn = creator->Connect(record_, {""});
  ASSERT_FALSE(conn.has_value());
  EXPECT_EQ(conn.error().What(),
            "failed to setup ssh connection: timed out initializing remote executor at vyt@127.0.0.30 with error "
            "error creating ssh client with error failed to connect to target host <127.0.0.30> with error the host "
            "key of 127.0.0.30:" +
                std::to_string(server_->Port()) + " (ssh-ed25519) is not the key pinned for it ");
}

}  // namespace
}  // namespace vytrig::vytserver::device::connectivity::ssh
