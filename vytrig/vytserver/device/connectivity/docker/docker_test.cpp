#include "vytrig/vytserver/device/connectivity/docker/docker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "base/testing/temp_dir.h"
#include "tests/support/fakedocker/fake_docker.h"

namespace vytrig::vytserver::device::connectivity::docker {
namespace {

namespace fs = std::filesystem;
using tests::support::fakedocker::FakeDocker;
using Strings = std::vector<std::string>;

TEST(DockerArgsTest, TheToolsArgumentLists) {
  EXPECT_EQ(detail::WrapExecuteArgs("box", "", "ls -l", ""),
            (Strings{"exec", "--interactive", "box", "sh", "-c", "ls -l"}));
  EXPECT_EQ(detail::WrapExecuteArgs("box", "tester", "id", "/tmp/env"),
            (Strings{"exec", "--user", "tester", "--env-file", "/tmp/env", "--interactive", "box", "sh", "-c", "id"}));
  EXPECT_EQ(detail::WrapCopyArgs("box", "/src/a b", "/dst/it's"), (Strings{"cp", "/src/a b", "box:/dst/it's"}));
}

TEST(DockerArgsTest, EnvironmentFileCarriesValuesExactlyOrRefuses) {
  auto text = detail::EnvFileText({{"A", "1"}, {"B", " spaced = and \"quoted\" $HOME "}, {"EMPTY", ""}});
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "# environment of one command\nA=1\nB= spaced = and \"quoted\" $HOME \nEMPTY=\n");
  struct Case {
    std::string name, value, error;
  };
  const Case refused[] = {
      {"", "x", "'' is not a name the container tool can take for an environment variable"},
      {"A B", "x", "'A B' is not a name the container tool can take for an environment variable"},
      {"A=B", "x", "'A=B' is not a name the container tool can take for an environment variable"},
      {"#A", "x", "'#A' is not a name the container tool can take for an environment variable"},
      {"A", "two\nlines",
       "the value of environment variable 'A' holds a line break or a NUL byte, which the container tool cannot take"},
      {"A", "cr\r", "the value of environment variable 'A' holds a line break or a NUL byte, which the container "
                    "tool cannot take"},
  };
  for (const auto& c : refused) {
    auto t = detail::EnvFileText({{c.name, c.value}});
    ASSERT_FALSE(t.has_value()) << c.name;
    EXPECT_EQ(t.error().What(), c.error);
  }
}

class DockerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.AddContainer("box");
    auto r = Connect("box", "");
    ASSERT_TRUE(r);
    shell_ = r;
  }

  std::shared_ptr<ShellRunner> Connect(const std::string& id, const std::string& user) {
    vytrig::device::types::Connectivity c;
    c.Protocol = "docker";
    c.ContainerId = id;
    c.ContainerUser = user;
    auto creator = NewConnectionCreator();
    EXPECT_TRUE(creator->Validate(c).has_value());
    auto connection = creator->Connect(c, {"linux"});
    EXPECT_TRUE(connection.has_value());
    if (!connection) return nullptr;
    EXPECT_EQ((*connection)->AsSerialRunner(), nullptr);
    EXPECT_TRUE((*connection)->Disconnect().has_value()) << "nothing to close";
    return (*connection)->AsShellRunner();
  }

  static ExecuteOnDeviceRequest Command(std::string line, std::map<std::string, std::string> env = {},
                                        std::int64_t timeoutNs = 0, std::string stdin = "") {
    ExecuteOnDeviceRequest r;
    r.Command.CommandLine = std::move(line);
    r.Command.EnvVars = std::move(env);
    r.Command.Timeout = timeoutNs;
    r.StdIn = std::move(stdin);
    return r;
  }

  FakeDocker fake_;
  std::shared_ptr<ShellRunner> shell_;
};

TEST_F(DockerTest, ValidationNeedsAContainerId) {
  vytrig::device::types::Connectivity c;
  c.Protocol = "docker";
  auto v = NewConnectionCreator()->Validate(c);
  ASSERT_FALSE(v.has_value());
  EXPECT_EQ(v.error().What(), "container id cannot be an empty string");
}

TEST_F(DockerTest, CommandsEndAsTheyEndInTheContainer) {
  struct Case {
    const char* name;
    ExecuteOnDeviceRequest request;
    std::string out, err;
    int exitCode;
    bool timedOut;
  };
  const std::string binary("a\0b\xff\n", 5);
  const Case cases[] = {
      {"success", Command("echo out; echo err >&2"), "out\n", "err\n", 0, false},
      {"a non-zero status is an answer", Command("echo partial; exit 7"), "partial\n", "", 7, false},
      {"standard input arrives whole", Command("cat", {}, 0, binary), binary, "", 0, false},
      {"the time-out kills and keeps what came before",
       Command("echo before; sleep 10; echo after", {}, 300'000'000), "before\n", "", 0, true},
      {"a time-out that does not strike", Command("echo quick", {}, 60'000'000'000), "quick\n", "", 0, false},
      {"ended by a signal", Command("kill -9 $$"), "", "", -1, false},
  };
  for (const auto& c : cases) {
    auto r = shell_->ExecuteOnDevice(c.request, nullptr);
    ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error().What();
    EXPECT_EQ(r->StdOut, c.out) << c.name;
    EXPECT_EQ(r->StdErr, c.err) << c.name;
    EXPECT_EQ(r->ExitCode, c.exitCode) << c.name;
    EXPECT_EQ(r->TimedOut, c.timedOut) << c.name;
  }
  auto calls = fake_.Calls();
  ASSERT_EQ(calls.size(), std::size(cases));
  EXPECT_EQ(calls[0], "[exec][--interactive][box][sh][-c][echo out; echo err >&2]");
}

TEST_F(DockerTest, EnvironmentValuesTravelInAPrivateFileNotOnTheCommandLine) {
  auto r = shell_->ExecuteOnDevice(Command("printf '%s|%s' \"$TOKEN\" \"$MODE\"", {{"TOKEN", "s3cr3t value"},
                                                                                  {"MODE", "fast"}}),
                                   nullptr);
  ASSERT_TRUE(r.has_value()) << r.error().What();
  EXPECT_EQ(r->StdOut, "s3cr3t value|fast");
  auto calls = fake_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].find("\nTOKEN=s3cr3t value"), std::string::npos) << "the file carries it: " << calls[0];
  const std::string args = calls[0].substr(0, calls[0].find('\n'));
  EXPECT_EQ(args.find("s3cr3t"), std::string::npos) << "the value is not an argument: " << args;
  EXPECT_EQ(args.rfind("[exec][--env-file][", 0), 0u) << args;
  EXPECT_NE(calls[0].find("env-file-mode=600"), std::string::npos) << calls[0];
  // The file is gone once the tool has ended.
  std::string file = args.substr(std::string("[exec][--env-file][").size());
  file = file.substr(0, file.find(']'));
  EXPECT_FALSE(fs::exists(file)) << file;
}

TEST_F(DockerTest, TheContainerUserComesRightAfterExec) {
  auto as = Connect("box", "tester");
  ASSERT_TRUE(as);
  auto r = as->ExecuteOnDevice(Command("echo $CONTAINER_USER $V", {{"V", "1"}}), nullptr);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->StdOut, "tester 1\n");
  EXPECT_EQ(fake_.Calls().at(0).rfind("[exec][--user][tester][--env-file][", 0), 0u);
}

TEST_F(DockerTest, FailuresToRunAtAll) {
  auto refused = shell_->ExecuteOnDevice(Command("true", {{"A", "x\ny"}}), nullptr);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().What(),
            "failed to execute command in docker container: the value of environment variable 'A' holds a line "
            "break or a NUL byte, which the container tool cannot take");
  EXPECT_TRUE(fake_.Calls().empty()) << "nothing was run";

  auto missing = Connect("gone", "");
  auto r = missing->ExecuteOnDevice(Command("true"), nullptr);
  ASSERT_TRUE(r.has_value()) << "a missing container is the tool's answer";
  EXPECT_EQ(r->ExitCode, 1);
  EXPECT_EQ(r->StdErr, "Error response from daemon: No such container: gone\n");

  base::testing::TempDir empty;
  std::string saved = ::getenv("PATH");
  ::setenv("PATH", empty.Path().c_str(), 1);
  auto noTool = shell_->ExecuteOnDevice(Command("true"), nullptr);
  CopyToDeviceRequest copy;
  copy.SourcePath = empty.Path();
  copy.TargetPath = "/x";
  auto noToolCopy = shell_->CopyToDevice(copy, nullptr, "");
  ::setenv("PATH", saved.c_str(), 1);
  ASSERT_FALSE(noTool.has_value());
  EXPECT_EQ(noTool.error().What(),
            "failed to execute command in docker container: the container tool \"docker\" was not found on the "
            "search path");
  ASSERT_FALSE(noToolCopy.has_value());
  EXPECT_EQ(noToolCopy.error().What(),
            "failed to copy to docker container: the container tool \"docker\" was not found on the search path");
}

TEST_F(DockerTest, CopiesFilesAndFoldersWithOrWithoutSudo) {
  base::testing::TempDir host;
  host.Write("tree/a.txt", "A");
  host.Write("tree/sub/b.txt", "B");
  std::string file = host.Write("single.bin", std::string("\0\1", 2));
  fs::create_directories(fake_.ContainerRoot("box") + "/data");

  CopyToDeviceRequest r;
  r.SourcePath = file;
  r.TargetPath = "/data/single.bin";
  ASSERT_TRUE(shell_->CopyToDevice(r, nullptr, "linux").has_value());
  EXPECT_EQ(base::testing::ReadFile(fake_.ContainerRoot("box") + "/data/single.bin"), std::string("\0\1", 2));

  r.SourcePath = host / "tree";
  r.TargetPath = "/data/tree";
  r.UseSudo = true;  // no meaning for a container
  auto copied = shell_->CopyToDevice(r, nullptr, "windows");
  ASSERT_TRUE(copied.has_value()) << copied.error().What();
  EXPECT_EQ(base::testing::ReadFile(fake_.ContainerRoot("box") + "/data/tree/sub/b.txt"), "B");
  EXPECT_EQ(fake_.Calls().at(1), "[cp][" + (host / "tree") + "][box:/data/tree]");

  auto missing = Connect("gone", "");
  auto failed = missing->CopyToDevice(r, nullptr, "");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().What(),
            "failed to copy to docker container: exit status 1 (Error response from daemon: No such container: gone)");
}

TEST_F(DockerTest, CommandsOfOneContainerRunSideBySide) {
  constexpr int kCommands = 8;
  std::vector<std::string> outs(kCommands);
  std::vector<std::thread> threads;
  for (int i = 0; i < kCommands; ++i) {
    threads.emplace_back([&, i] {
      auto r = shell_->ExecuteOnDevice(Command("cat; echo \" $N\"", {{"N", std::to_string(i)}}, 0,
                                               "in" + std::to_string(i)),
                                       nullptr);
      if (r) outs[i] = r->StdOut;
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kCommands; ++i) {
    EXPECT_EQ(outs[i], "in" + std::to_string(i) + " " + std::to_string(i) + "\n");
  }
}

}  // namespace
}  // namespace vytrig::vytserver::device::connectivity::docker
