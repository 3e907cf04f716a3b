// A child process started without a shell, in a process group of its own,
// with only standard input, output and error open; its output and error
// are read by owned reader threads that hand the data on as lines or as raw
// pieces, and its standard input (the null device unless input is given) is
// fed by an owned writer thread. Those threads stop within a bounded time
// once the child has ended, even when a grandchild still holds the pipes.
// Waiting (with or without a time-out) and killing the whole group
// may be called from any thread; the destructor kills what still runs and
// joins every thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/result/result.h"
#include "base/sync/mutex.h"

namespace base::process {

enum class OutputMode {
  Discard,  // to the null device
  Lines,    // each line, without its "\n" (and a "\r" before it)
  Chunks,   // bytes unchanged, in pieces of at most ChunkBytes
};

// What becomes of one output stream of the child.
struct Output {
  OutputMode Mode = OutputMode::Discard;
  // Called on the stream's reader thread; for Lines once per line (a line
  // longer than MaxLineBytes arrives in pieces of that size), for Chunks
  // once per piece read.
  std::function<void(std::string_view)> Sink;
};

struct SpawnOptions {
  std::string Program;            // path of the executable; no search, no shell
  std::vector<std::string> Args;  // arguments after the program
  // Complete environment as "NAME=value"; absent: the runner's own.
  std::optional<std::vector<std::string>> Environment;
  std::string WorkingDir;  // empty: the runner's current folder
  // Bytes for the child's standard input, followed by end-of-input; absent:
  // the null device. Input the child leaves unread is dropped.
  std::optional<std::string> Stdin;
  Output Stdout;
  Output Stderr;
  std::size_t MaxLineBytes = 64 * 1024;
  std::size_t ChunkBytes = 4096;
  // How long readers may go on draining after the child has ended before
  // they are stopped (a grandchild may hold the pipes open for good).
  std::chrono::milliseconds ReaderGrace{2000};
  // The child gets SIGKILL when the thread that started it ends, and so
  // when the runner dies: set it only where that thread waits for the child.
  bool DieWithParent = false;
};

struct ExitStatus {
  bool Exited = false;  // ended through exit(); otherwise through a signal
  int Code = -1;        // exit status when exited
  int Signal = 0;       // terminating signal otherwise
};

class Process {
 public:
  static base::Result<std::unique_ptr<Process>> Spawn(SpawnOptions options);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t Pid() const { return pid_; }

  // Sends the signal to every process of the child's group. The child is
  // not reaped before the destructor, so its group id cannot be reused.
  base::Status KillGroup(int signal = 9);

  // Waits for the child to end, then for the readers and the input writer
  // (bounded by ReaderGrace); all output has been delivered when it returns.
  ExitStatus Wait();
  // As Wait, but gives up when the child is still running after `timeout`.
  std::optional<ExitStatus> WaitFor(std::chrono::nanoseconds timeout);

 private:
  struct Reader;
  Process() = default;
  void WatchExit();
  void WriteStdin();
  void StreamThreadDone() EXCLUDES(mu_);

  SpawnOptions options_;
  pid_t pid_ = -1;
  int stopFds_[2] = {-1, -1};  // written to make the readers stop at once

  base::sync::Mutex mu_;
  base::sync::CondVar cv_;
  std::optional<ExitStatus> status_ GUARDED_BY(mu_);  // set by the exit watcher
  int readersRunning_ GUARDED_BY(mu_) = 0;
  bool readersFinished_ GUARDED_BY(mu_) = false;

  std::vector<std::unique_ptr<Reader>> readers_;
  int stdinFd_ = -1;  // the writing end, owned by stdinWriter_ while it runs
  std::thread stdinWriter_;
  std::thread watcher_;
};

// Resolves a program name the way a shell would: a name holding "/" is taken
// as it is; another is looked for in the folders of PATH. Answers the path
// of an executable regular file, or nothing.
std::optional<std::string> FindExecutable(const std::string& name);

// The runner's own environment as "NAME=value" entries.
std::vector<std::string> CurrentEnvironment();

// Entries in order with later ones replacing earlier ones of the same name;
// each name appears once, where it first appeared.
std::vector<std::string> MergeEnvironment(const std::vector<std::string>& entries);

}  // namespace base::process
