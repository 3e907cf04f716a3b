#include "base/process/process.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace base::process {
namespace {

using namespace std::chrono_literals;

// Collects what a reader hands on; readers call from their own threads.
struct Collected {
  std::mutex mu;
  std::vector<std::string> items;
  Output Lines() { return {OutputMode::Lines, [this](std::string_view s) { Add(s); }}; }
  Output Chunks() { return {OutputMode::Chunks, [this](std::string_view s) { Add(s); }}; }
  void Add(std::string_view s) {
    std::lock_guard lock(mu);
    items.emplace_back(s);
  }
  std::vector<std::string> Get() {
    std::lock_guard lock(mu);
    return items;
  }
  std::string Joined() {
    std::string all;
    for (const auto& s : Get()) all += s;
    return all;
  }
};

std::unique_ptr<Process> Start(SpawnOptions o) {
  auto p = Process::Spawn(std::move(o));
  EXPECT_TRUE(p.has_value()) << p.error().What();
  return p ? std::move(*p) : nullptr;
}

SpawnOptions Shell(const std::string& script) {
  SpawnOptions o;
  o.Program = "/bin/sh";
  o.Args = {"-c", script};
  return o;
}

// Alive and not a zombie.
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

TEST(ProcessTest, ExitStatusOfNormalEndsAndSignals) {
  struct Case {
    const char* name;
    const char* script;
    ExitStatus want;
  };
  const Case cases[] = {
      {"success", "exit 0", {true, 0, 0}},
      {"failure code", "exit 3", {true, 3, 0}},
      {"killed by a signal", "kill -9 $$", {false, -1, 9}},
  };
  for (const auto& c : cases) {
    auto p = Start(Shell(c.script));
    ASSERT_TRUE(p);
    ExitStatus st = p->Wait();
    EXPECT_EQ(st.Exited, c.want.Exited) << c.name;
    EXPECT_EQ(st.Code, c.want.Code) << c.name;
    EXPECT_EQ(st.Signal, c.want.Signal) << c.name;
  }
}

TEST(ProcessTest, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  Collected out;
  SpawnOptions o;
  o.Program = "/usr/bin/printf";
  o.Args = {"%s\\n", "two words", "$HOME", "a;b|c", "'quoted'", ""};
  o.Stdout = out.Lines();
  auto p = Start(std::move(o));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Wait().Code, 0);
  EXPECT_EQ(out.Get(), (std::vector<std::string>{"two words", "$HOME", "a;b|c", "'quoted'", ""}));
}

TEST(ProcessTest, EnvironmentAndWorkingFolder) {
  Collected out;
  auto dir = std::filesystem::temp_directory_path();
  SpawnOptions o = Shell("echo \"$ONLY\"; echo \"${HOME:-unset}\"; pwd");
  o.Environment = std::vector<std::string>{"ONLY=yes", "PATH=/usr/bin:/bin"};
  o.WorkingDir = dir.string();
  o.Stdout = out.Lines();
  auto p = Start(std::move(o));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Wait().Code, 0);
  EXPECT_EQ(out.Get(), (std::vector<std::string>{"yes", "unset", std::filesystem::canonical(dir).string()}));
}

TEST(ProcessTest, StdoutAndStderrAreSeparateAndLinesAreSplitAsTheyShouldBe) {
  Collected out, err;
  SpawnOptions o = Shell("printf 'a\\r\\nb\\n\\nlast'; printf 'e1\\n' >&2; printf 'abcdefghij\\n' >&2");
  o.Stdout = out.Lines();
  o.Stderr = err.Lines();
  o.MaxLineBytes = 4;
  auto p = Start(std::move(o));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Wait().Code, 0);
  EXPECT_EQ(out.Get(), (std::vector<std::string>{"a", "b", "", "last"}));
  EXPECT_EQ(err.Get(), (std::vector<std::string>{"e1", "abcd", "efgh", "ij"}));
}

TEST(ProcessTest, ChunksCarryBytesUnchangedInBoundedPieces) {
  Collected out;
  SpawnOptions o = Shell("head -c 10000 /dev/zero | tr '\\0' 'x'; printf '\\r\\n'");
  o.Stdout = out.Chunks();
  o.ChunkBytes = 4096;
  auto p = Start(std::move(o));
  ASSERT_TRUE(p);
  p->Wait();
  EXPECT_EQ(out.Joined(), std::string(10000, 'x') + "\r\n");
  for (const auto& piece : out.Get()) EXPECT_LE(piece.size(), 4096u);
}

TEST(ProcessTest, SpawnFailuresAreErrors) {
  auto dir = std::filesystem::temp_directory_path() / ("proc-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto plain = dir / "not-executable";
  std::ofstream(plain) << "#!/bin/sh\n";
  struct Case {
    const char* name;
    std::string program;
    std::string wantInError;
  };
  const Case cases[] = {
      {"missing program", (dir / "missing").string(), "No such file"},
      {"not executable", plain.string(), "Permission denied"},
  };
  for (const auto& c : cases) {
    SpawnOptions o;
    o.Program = c.program;
    auto p = Process::Spawn(o);
    ASSERT_FALSE(p.has_value()) << c.name;
    EXPECT_NE(p.error().What().find(c.wantInError), std::string::npos) << c.name << ": " << p.error().What();
  }
  std::filesystem::remove_all(dir);
}

TEST(ProcessTest, MissingWorkingFolderIsASpawnError) {
  auto o = Shell("true");
  o.WorkingDir = "/no/such/folder/anywhere";
  auto p = Process::Spawn(o);
  ASSERT_FALSE(p.has_value());
  EXPECT_NE(p.error().What().find("No such file"), std::string::npos) << p.error().What();
}

// A descriptor the runner holds without close-on-exec (a listening socket,
// say) must not reach a child that could use it.
TEST(ProcessTest, OnlyTheStandardDescriptorsReachTheChild) {
  int leaky[2];
  ASSERT_EQ(::pipe(leaky), 0);
  Collected out;
  auto o = Shell("ls /proc/$$/fd");
  o.Stdout = out.Lines();
  auto p = Start(o);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->Wait().Exited);
  ::close(leaky[0]);
  ::close(leaky[1]);
  auto fds = out.Get();
  std::sort(fds.begin(), fds.end());
  EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2"}));
}

TEST(ProcessTest, WaitForWithAnEndlessLimitWaits) {
  auto p = Start(Shell("sleep 0.2; exit 4"));
  ASSERT_TRUE(p);
  auto st = p->WaitFor(std::chrono::nanoseconds::max());
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(st->Code, 4);
}

TEST(ProcessTest, ChildLeadsItsOwnProcessGroup) {
  auto p = Start(Shell("sleep 5"));
  ASSERT_TRUE(p);
  EXPECT_EQ(::getpgid(p->Pid()), p->Pid());
  EXPECT_NE(::getpgid(p->Pid()), ::getpgrp());
}

TEST(ProcessTest, WaitForTimesOutThenKillGroupEndsChildAndGrandchild) {
  Collected out;
  SpawnOptions o = Shell("sleep 30 & echo $!; wait");
  o.Stdout = out.Lines();
  auto p = Start(std::move(o));
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->WaitFor(100ms).has_value());
  auto lines = out.Get();
  ASSERT_EQ(lines.size(), 1u);
  pid_t grandchild = std::stoi(lines[0]);
  EXPECT_TRUE(Running(grandchild));
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(p->KillGroup().has_value());
  ExitStatus st = p->Wait();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_FALSE(st.Exited);
  EXPECT_EQ(st.Signal, SIGKILL);
  for (int i = 0; i < 100 && Running(grandchild); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(Running(grandchild));
}

TEST(ProcessTest, ReadersStopAfterTheGraceWhenAnEscapedGrandchildHoldsThePipes) {
  Collected out;
  // The grandchild leaves the group (setsid) and keeps stdout open.
  SpawnOptions o = Shell("setsid sh -c 'echo $$; exec sleep 30' & sleep 0.2; echo parent-done");
  o.Stdout = out.Lines();
  o.ReaderGrace = 300ms;
  auto p = Start(std::move(o));
  ASSERT_TRUE(p);
  auto start = std::chrono::steady_clock::now();
  ExitStatus st = p->Wait();
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(st.Code, 0);
  EXPECT_LT(took, 3s);
  auto lines = out.Get();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "parent-done");
  pid_t escaped = std::stoi(lines[0]);
  EXPECT_TRUE(Running(escaped));
  ::kill(escaped, SIGKILL);
}

TEST(ProcessTest, StdinCarriesTheGivenBytesThenEndOfInput) {
  struct Case {
    const char* name;
    std::optional<std::string> input;
    std::string want;
  };
  const std::string big(1 << 20, 'x');  // far beyond a pipe's buffer
  const Case cases[] = {
      {"absent reads as the null device", std::nullopt, ""},
      {"empty is an immediate end of input", std::string(), ""},
      {"bytes arrive unchanged", std::string("a\0b\nc", 5), std::string("a\0b\nc", 5)},
      {"more than a pipe holds", big, big},
  };
  for (const auto& c : cases) {
    Collected out;
    SpawnOptions o;
    o.Program = "/bin/cat";
    o.Stdin = c.input;
    o.Stdout = out.Chunks();
    auto p = Start(std::move(o));
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(p->Wait().Code, 0) << c.name;
    EXPECT_EQ(out.Joined(), c.want) << c.name;
  }
}

TEST(ProcessTest, InputTheChildLeavesUnreadIsDropped) {
  // The child ends after a few bytes; the rest cannot be written and the
  // broken pipe must neither hang the wait nor reach the runner as a signal.
  Collected out;
  SpawnOptions o = Shell("head -c 3");
  o.Stdin = std::string(4 << 20, 'y');
  o.Stdout = out.Chunks();
  auto p = Start(std::move(o));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Wait().Code, 0);
  EXPECT_EQ(out.Joined(), "yyy");
}

TEST(ProcessTest, InputWriterStopsWhenAnEscapedGrandchildNeverReads) {
  SpawnOptions o = Shell("setsid sleep 30 & echo $!");
  Collected out;
  o.Stdout = out.Lines();
  o.Stdin = std::string(4 << 20, 'z');
  o.ReaderGrace = 300ms;
  auto p = Start(std::move(o));
  ASSERT_TRUE(p);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(p->Wait().Code, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  ASSERT_EQ(out.Get().size(), 1u);
  ::kill(std::stoi(out.Get()[0]), SIGKILL);
}

TEST(ProcessTest, DestructorKillsWhatStillRuns) {
  Collected out;
  pid_t child = 0, grandchild = 0;
  {
    SpawnOptions o = Shell("sleep 30 & echo $!; wait");
    o.Stdout = out.Lines();
    auto p = Start(std::move(o));
    ASSERT_TRUE(p);
    child = p->Pid();
    for (int i = 0; i < 200 && out.Get().empty(); ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(out.Get().size(), 1u);
    grandchild = std::stoi(out.Get()[0]);
  }
  EXPECT_FALSE(Running(child));
  for (int i = 0; i < 100 && Running(grandchild); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(Running(grandchild));
}

TEST(ProcessTest, FindExecutableAndMergeEnvironment) {
  auto sh = FindExecutable("sh");
  ASSERT_TRUE(sh.has_value());
  EXPECT_EQ(sh->back(), 'h');
  EXPECT_FALSE(FindExecutable("no-such-program-here").has_value());
  EXPECT_FALSE(FindExecutable("").has_value());
  EXPECT_EQ(FindExecutable("/bin/sh"), std::optional<std::string>("/bin/sh"));
  EXPECT_FALSE(FindExecutable("/etc/passwd").has_value());  // not executable

  EXPECT_EQ(MergeEnvironment({"A=1", "B=2", "A=3", "C=", "B=4=x"}),
            (std::vector<std::string>{"A=3", "B=4=x", "C="}));
  EXPECT_FALSE(CurrentEnvironment().empty());
}

}  // namespace
}  // namespace base::process
