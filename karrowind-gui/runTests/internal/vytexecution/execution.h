// The one runner process the GUI may have at a time: start it with the run
// settings' arguments, forward its output to the browsers line by line
// (standard output first, then standard error), and stop it with an
// interrupt, a second stop killing it. Start, Stop and Status hold the
// execution lock and may be called from any thread; per run a waiter
// thread, owned by the execution and joined before the next run and at
// destruction, sets the final status.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/process/process.h"
#include "base/result/result.h"
#include "karrowind-gui/runTests/internal/client/pool.h"

namespace karrowind::runtests::vytexecution {

inline constexpr const char* kNotStarted = "notStarted";
inline constexpr const char* kRunning = "running";
inline constexpr const char* kStopping = "stopping";
inline constexpr const char* kStopped = "stopped";
inline constexpr const char* kFinished = "finished";

// Longest output line forwarded, without its line break.
inline constexpr size_t kMaxLineBytes = 65535;

// Where the runner's messages go; the client pool in the GUI.
class Broadcaster {
 public:
  virtual ~Broadcaster() = default;
  virtual void SendStatus(const std::string& status) = 0;
  virtual void SendLog(const std::string& line) = 0;
  virtual void SendError(const std::string& text) = 0;
};

class Execution {
 public:
  virtual ~Execution() = default;
  virtual base::Status Start(const std::vector<std::string>& args, const std::string& frontendId) = 0;
  virtual std::string Status() = 0;
  virtual base::Status Stop() = 0;
};

struct ExecutionOptions {
  std::string ExePath;    // the runner's executable
  std::string BackendId;  // handed to the runner as UI_BACKEND_ID
  // How long output may go on arriving after the runner has ended (a
  // process it started may hold the pipes); then the run ends all the same.
  std::chrono::milliseconds ReaderGrace{2000};
};

std::unique_ptr<Execution> NewExecution(ExecutionOptions options, std::shared_ptr<Broadcaster> pool);

// Splits a stream into lines: "\n" ends a line, a "\r" before it is
// dropped, a last line without a break counts. A line longer than
// kMaxLineBytes makes Feed fail, and nothing more is split.
class LineSplitter {
 public:
  using Sink = std::function<void(const std::string&)>;
  base::Status Feed(std::string_view chunk, const Sink& sink);
  void Finish(const Sink& sink);
  bool Failed() const { return failed_; }

 private:
  std::string partial_;
  bool failed_ = false;
};

}  // namespace karrowind::runtests::vytexecution
