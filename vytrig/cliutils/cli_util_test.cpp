#include "vytrig/cliutils/cli_util.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

namespace vytrig::cliutils {
namespace {

using namespace std::chrono_literals;

const std::string kTimeoutError =
    "user has not responded within timeout, considering response as no and continuing with execution";

// The prompt helper running on the slave side of a pseudo-terminal, as a
// user at a console would run the runner.
class PtyHelper {
 public:
  explicit PtyHelper(std::vector<std::string> args) {
    struct termios tio {};
    cfmakeraw(&tio);
    tio.c_lflag |= ICANON;  // line-by-line input as at a console, without echo
    tio.c_oflag |= OPOST | ONLCR;
    pid_ = forkpty(&master_, nullptr, &tio, nullptr);
    if (pid_ == 0) {
      std::vector<char*> argv{const_cast<char*>(PROMPT_HELPER)};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(PROMPT_HELPER, argv.data());
      _exit(127);
    }
  }
  ~PtyHelper() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool Started() const { return pid_ > 0 && master_ >= 0; }

  // Reads output until it holds text after the last mark, or the deadline.
  bool WaitFor(const std::string& text, std::chrono::milliseconds limit = 5s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (out_.find(text, mark_) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[512];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return false;
      out_.append(buf, static_cast<size_t>(n));
    }
    mark_ = out_.find(text, mark_) + text.size();
    return true;
  }

  void Type(const std::string& text) { ASSERT_EQ(write(master_, text.data(), text.size()), ssize_t(text.size())); }
  const std::string& Output() const { return out_; }

  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string out_;
  size_t mark_ = 0;
};

TEST(PromptUnderPty, TimeoutCountsAsNoAnswerCountsAndLaterPromptsWork) {
  PtyHelper helper({"1000", "5000", "5000"});
  ASSERT_TRUE(helper.Started());

  ASSERT_TRUE(helper.WaitFor("Question 1?\r\n"));
  ASSERT_TRUE(helper.WaitFor("Please respond within 1 seconds, otherwise response will default to \"no\" and "
                             "execution will continue\r\n"));
  ASSERT_TRUE(helper.WaitFor("ERROR:[" + kTimeoutError + "]")) << helper.Output();

  ASSERT_TRUE(helper.WaitFor("Please respond within 5 seconds")) << helper.Output();
  helper.Type("\n");  // an empty line is not an answer
  helper.Type("y\n");
  ASSERT_TRUE(helper.WaitFor("ANSWER:[y]")) << helper.Output();

  ASSERT_TRUE(helper.WaitFor("Question 3?")) << helper.Output();
  helper.Type(" No \r\n");
  ASSERT_TRUE(helper.WaitFor("ANSWER:[ No ]")) << helper.Output();
  EXPECT_EQ(helper.Wait(), 0);
}

TEST(PromptWithClosedInput, WaitsForTheFullTimeout) {
  int devnull = open("/dev/null", O_RDONLY);
  ASSERT_GE(devnull, 0);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(devnull, 0);
    dup2(out[1], 1);
    execl(PROMPT_HELPER, PROMPT_HELPER, "300", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(devnull);
  auto start = std::chrono::steady_clock::now();
  std::string text;
  char buf[512];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_NE(text.find("ERROR:[" + kTimeoutError + "]"), std::string::npos) << text;
  EXPECT_NE(text.find("Please respond within 0 seconds"), std::string::npos) << text;
}

TEST(LineReader, SplitsLinesDropsCarriageReturnAndStopsOnLongLines) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string input = "a\r\n\nlast";
  ASSERT_EQ(write(fds[1], input.data(), input.size()), ssize_t(input.size()));
  close(fds[1]);
  auto reader = NewLineReader(fds[0], 8);
  ASSERT_TRUE(reader->Scan());
  EXPECT_EQ(reader->Text(), "a");
  ASSERT_TRUE(reader->Scan());
  EXPECT_EQ(reader->Text(), "");
  ASSERT_TRUE(reader->Scan());
  EXPECT_EQ(reader->Text(), "last");
  EXPECT_FALSE(reader->Scan());
  close(fds[0]);

  ASSERT_EQ(pipe(fds), 0);
  std::string longLine(20, 'x');
  longLine += "\nok\n";
  ASSERT_EQ(write(fds[1], longLine.data(), longLine.size()), ssize_t(longLine.size()));
  close(fds[1]);
  auto limited = NewLineReader(fds[0], 8);
  EXPECT_FALSE(limited->Scan());
  close(fds[0]);
}

}  // namespace
}  // namespace vytrig::cliutils
