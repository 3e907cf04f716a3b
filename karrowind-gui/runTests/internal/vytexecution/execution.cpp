#include "karrowind-gui/runTests/internal/vytexecution/execution.h"

#include <signal.h>

#include <atomic>
#include <condition_variable>

namespace karrowind::runtests::vytexecution {

base::Status LineSplitter::Feed(std::string_view chunk, const Sink& sink) {
  if (failed_) return {};
  for (char c : chunk) {
    if (c == '\n') {
      if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
      sink(partial_);
      partial_.clear();
      continue;
    }
    // One byte past the limit is allowed only for a "\r" that the line
    // break then drops.
    if (partial_.size() > kMaxLineBytes || (partial_.size() == kMaxLineBytes && c != '\r')) {
      failed_ = true;
      partial_.clear();
      return base::Fail("an output line of the runner is longer than " + std::to_string(kMaxLineBytes) + " bytes");
    }
    partial_ += c;
  }
  return {};
}

void LineSplitter::Finish(const Sink& sink) {
  if (failed_ || partial_.empty()) return;
  if (partial_.back() == '\r') partial_.pop_back();
  sink(partial_);
  partial_.clear();
}

namespace {

// What a run's two reader threads share: stdout lines go out as they come;
// stderr lines are held until both streams are done, so they follow the
// last stdout line; after a failure everything is read and dropped.
struct Forwarder {
  explicit Forwarder(std::shared_ptr<Broadcaster> pool) : pool(std::move(pool)) {}

  // The run's "running" status has gone out: lines may follow it.
  void Open() {
    {
      std::lock_guard lock(openMu);
      opened = true;
    }
    openCv.notify_all();
  }
  void AwaitOpen() {
    std::unique_lock lock(openMu);
    openCv.wait(lock, [&] { return opened; });
  }

  void Out(std::string_view chunk) {
    AwaitOpen();
    std::lock_guard lock(outMu);
    if (failed) return;
    auto s = out.Feed(chunk, [&](const std::string& line) { pool->SendLog(line); });
    if (!s) Fail(s.error().What());
  }
  void Err(std::string_view chunk) {
    AwaitOpen();
    std::lock_guard lock(errMu);
    if (failed) return;
    auto s = err.Feed(chunk, [&](const std::string& line) { held.push_back(line); });
    if (!s) Fail(s.error().What());
  }
  // Both streams have ended.
  void Done() {
    AwaitOpen();
    std::scoped_lock lock(outMu, errMu);
    if (failed) return;
    out.Finish([&](const std::string& line) { pool->SendLog(line); });
    err.Finish([&](const std::string& line) { held.push_back(line); });
    for (const auto& line : held) pool->SendLog(line);
    held.clear();
  }
  void Fail(const std::string& text) {
    if (failed.exchange(true)) return;
    pool->SendError(text);
  }

  std::shared_ptr<Broadcaster> pool;
  std::mutex openMu;
  std::condition_variable openCv;
  bool opened = false;  // guarded by openMu
  std::atomic<bool> failed{false};
  // The stdout reader holds outMu while the pool takes a line; the stderr
  // reader only ever waits for its own lock, so it keeps draining its pipe.
  std::mutex outMu;
  LineSplitter out;
  std::mutex errMu;
  LineSplitter err;
  std::vector<std::string> held;  // guarded by errMu
};

class ExecutionImpl : public Execution {
 public:
  ExecutionImpl(ExecutionOptions options, std::shared_ptr<Broadcaster> pool)
      : options_(std::move(options)), pool_(std::move(pool)) {}

  ~ExecutionImpl() override {
    std::thread waiter;
    {
      std::lock_guard lock(mu_);
      // A runner that still runs would hold the waiter for good.
      if (cmd_ && (status_ == kRunning || status_ == kStopping)) (void)cmd_->KillGroup(SIGKILL);
      waiter = std::move(waiter_);
    }
    if (waiter.joinable()) waiter.join();
  }

  base::Status Start(const std::vector<std::string>& args, const std::string& frontendId) override {
    std::lock_guard lock(mu_);
    if (status_ != kNotStarted && status_ != kStopped && status_ != kFinished) {
      return base::Fail("tests are already running");
    }
    // The previous run has set its final status; its waiter is ending.
    if (waiter_.joinable()) waiter_.join();
    auto forwarder = std::make_shared<Forwarder>(pool_);
    base::process::SpawnOptions o;
    o.Program = options_.ExePath;
    o.Args = args;
    auto env = base::process::CurrentEnvironment();
    env.push_back("UI_FRONTEND_ID=" + frontendId);
    env.push_back("UI_BACKEND_ID=" + options_.BackendId);
    o.Environment = base::process::MergeEnvironment(env);
    o.Stdout.Mode = base::process::OutputMode::Chunks;
    o.Stdout.Sink = [forwarder](std::string_view c) { forwarder->Out(c); };
    o.Stderr.Mode = base::process::OutputMode::Chunks;
    o.Stderr.Sink = [forwarder](std::string_view c) { forwarder->Err(c); };
    o.ReaderGrace = options_.ReaderGrace;
    auto p = base::process::Process::Spawn(std::move(o));
    if (!p) return base::Fail(p.error());
    cmd_ = std::shared_ptr<base::process::Process>(std::move(*p));
    status_ = kRunning;
    pool_->SendStatus(kRunning);
    forwarder->Open();
    waiter_ = std::thread([this, cmd = cmd_, forwarder] { Wait(cmd, forwarder); });
    return {};
  }

  std::string Status() override {
    std::lock_guard lock(mu_);
    return status_;
  }

  base::Status Stop() override {
    std::lock_guard lock(mu_);
    if (status_ == kRunning && cmd_) {
      if (auto s = cmd_->KillGroup(SIGINT); !s) return s;
      status_ = kStopping;
      pool_->SendStatus(kStopping);
      return {};
    }
    if (status_ == kStopping && cmd_) return cmd_->KillGroup(SIGKILL);
    return base::Fail("there are no tests running");
  }

 private:
  void Wait(std::shared_ptr<base::process::Process> cmd, std::shared_ptr<Forwarder> forwarder) {
    // Returns once the runner has ended and its output has been read.
    auto st = cmd->Wait();
    forwarder->Done();
    std::lock_guard lock(mu_);
    status_ = status_ == kStopping ? kStopped : kFinished;
    pool_->SendStatus(status_);
    if (!st.Exited && st.Signal == SIGKILL) pool_->SendError("signal: killed");
  }

  const ExecutionOptions options_;
  std::shared_ptr<Broadcaster> pool_;
  std::mutex mu_;  // the execution lock: guards everything below
  std::string status_ = kNotStarted;
  std::shared_ptr<base::process::Process> cmd_;
  std::thread waiter_;
};

}  // namespace

std::unique_ptr<Execution> NewExecution(ExecutionOptions options, std::shared_ptr<Broadcaster> pool) {
  return std::make_unique<ExecutionImpl>(std::move(options), std::move(pool));
}

}  // namespace karrowind::runtests::vytexecution
