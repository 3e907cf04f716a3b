#include "KarrowindLibs/remote/executor/executor.h"

#include <signal.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "KarrowindLibs/remote/executor/remote_executor.h"
#include "base/clock/clock.h"
#include "base/timefmt/timefmt.h"
#include "vytrig/remote/remote_ssh/shell_quote.h"

namespace remote::executor {

std::string TimeoutError::What() const {
  return "command timed out: exceeded duration of " + base::timefmt::FormatDuration(timeout_);
}

std::string ErrorText(const CommandError& e) {
  return std::visit([](const auto& err) -> std::string { return err.What(); }, e);
}

namespace {

bool EndedByItself(const CommandError& e) {
  const auto* exit = std::get_if<ExitError>(&e);
  return exit && exit->ExitCode != 128 + SIGKILL;
}

class AsyncRemoteExecutor : public AsyncCommandController {
 public:
  AsyncRemoteExecutor(std::shared_ptr<remote_ssh::Session> session, std::shared_ptr<remote_ssh::Reader> out,
                      std::shared_ptr<remote_ssh::Reader> err, std::string commandLine)
      : session_(std::move(session)), stdout_(std::move(out)), stderr_(std::move(err)),
        commandLine_(std::move(commandLine)) {}

  ~AsyncRemoteExecutor() override {
    if (waiter_.joinable()) {
      // The session's end lets a waiter that nobody waits for finish.
      {
        std::lock_guard lock(mu_);
        if (!mailbox_) (void)session_->Close();
      }
      waiter_.join();
    }
  }

  base::Status Kill() override {
    // Marked before the signal goes, so that the end the signal causes
    // cannot be recorded first; an end seen before stays.
    int running = kRunning;
    const bool marked = status_.compare_exchange_strong(running, kKilled);
    if (auto s = session_->Signal("KILL"); !s) {
      if (marked) {
        int killed = kKilled;
        status_.compare_exchange_strong(killed, kRunning);
      }
      return s;
    }
    return session_->Close();
  }

  int Status() const override { return status_; }
  std::shared_ptr<remote_ssh::Reader> Stderr() override { return stderr_; }
  std::shared_ptr<remote_ssh::Reader> Stdout() override { return stdout_; }

  CommandStatus Wait() override { return WaitWithTimeout(std::chrono::nanoseconds(0)); }

  CommandStatus WaitWithTimeout(std::chrono::nanoseconds timeout) override {
    StartWaiter();
    std::unique_lock lock(mu_);
    if (timeout.count() <= 0) {
      cv_.wait(lock, [&] { return mailbox_.has_value(); });
      return *mailbox_;
    }
    if (cv_.wait_for(lock, timeout, [&] { return mailbox_.has_value(); })) return *mailbox_;
    lock.unlock();
    if (auto killed = Kill(); !killed) {
      return std::unexpected(
          base::Error("failed to kill command " + commandLine_ + " after timeout: " + killed.error().What()));
    }
    lock.lock();
    // The command's own end wins when it came during the kill; neither the
    // end of the session the kill closed nor the KILL signal it sent counts
    // as one.
    if (mailbox_ && (mailbox_->has_value() || EndedByItself(mailbox_->error()))) return *mailbox_;
    return std::unexpected(TimeoutError(timeout));
  }

 private:
  void StartWaiter() {
    std::lock_guard lock(mu_);
    if (waiter_.joinable()) return;
    waiter_ = std::thread([this] {
      CommandStatus r = SessionEnd();
      std::lock_guard inner(mu_);
      mailbox_ = std::move(r);
      cv_.notify_all();
    });
  }

  // A kill already marked keeps its mark.
  void SetEnd(int status) {
    int running = kRunning;
    status_.compare_exchange_strong(running, status);
  }

  CommandStatus SessionEnd() {
    auto waited = session_->Wait();
    if (waited) {
      SetEnd(kDone);
      return {};
    }
    if (waited.error().ExitStatus) {
      SetEnd(kExitedWithError);
      int code = *waited.error().ExitStatus;
      return std::unexpected(ExitError{std::move(waited.error()), code});
    }
    return std::unexpected(waited.error().Err);
  }

  std::shared_ptr<remote_ssh::Session> session_;
  std::shared_ptr<remote_ssh::Reader> stdout_;
  std::shared_ptr<remote_ssh::Reader> stderr_;
  std::string commandLine_;
  std::atomic<int> status_{kRunning};  // written by the waiter and Kill

  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<CommandStatus> mailbox_;  // the waiter's one result
  std::thread waiter_;
};

}  // namespace

base::Result<std::shared_ptr<remote_ssh::Client>> NewSshClient(std::shared_ptr<remote_ssh::SshContext> sshCtx,
                                                                std::chrono::nanoseconds connectTimeout,
                                                                const ConnectOptions& options) {
  if (!sshCtx) return base::Fail("sshCtx cannot be nil");
  auto now = options.Now ? options.Now : [] { return base::clock::Default().Monotonic(); };
  auto sleep = options.Sleep ? options.Sleep : [](std::chrono::milliseconds d) { base::clock::Default().SleepFor(d); };
  const auto deadline = now() + connectTimeout;
  std::string last = "no connection was attempted";
  while (!(now() > deadline)) {
    auto client = sshCtx->SshClient(options.PerDialTimeout);
    if (client) return client;
    last = "error creating ssh client with error " + client.error().What();
    sleep(options.RetryPause);
  }
  auto target = sshCtx->SshInfo();
  return base::Fail("timed out initializing remote executor at " + target.User + "@" + target.Address +
                    " with error " + last + " ");
}

base::Result<std::shared_ptr<Executor>> NewDefaultRemoteExecutor(std::shared_ptr<remote_ssh::Client> sshClient,
                                                                 std::shared_ptr<remote_ssh::SftpClient> sftpClient) {
  return std::make_shared<RemoteExecutor>(std::move(sshClient), std::move(sftpClient));
}

base::Status RemoteExecutor::Close() {
  std::optional<base::Error> sftpFailed, sshFailed;
  if (sftpClient_) {
    if (auto s = sftpClient_->Close(); !s) sftpFailed = s.error();
  }
  if (sshClient_) {
    if (auto s = sshClient_->Close(); !s) sshFailed = s.error();
  }
  if (sftpFailed && sshFailed) {
    return base::Fail("failed to close SFTP client connection: " + sftpFailed->What() +
                      ", failed to close SSH client connection: " + sshFailed->What());
  }
  if (sftpFailed) return base::Fail("failed to close SFTP client connection: " + sftpFailed->What());
  if (sshFailed) return base::Fail("failed to close SSH client connection: " + sshFailed->What());
  return {};
}

base::Result<std::shared_ptr<remote_ssh::Session>> RemoteExecutor::NewSession() {
  auto s = sshClient_->NewSession();
  if (!s) return base::Fail("couldn't connect a remote session with error: " + s.error().What() + "\n");
  return s;
}

base::Status RemoteExecutor::SetEnv(remote_ssh::Session& session, const std::string& name, const std::string& value) {
  return session.Setenv(name, value);
}

base::Result<std::unique_ptr<AsyncCommandController>> RemoteExecutor::RunCommandWithOutputStream(
    std::shared_ptr<remote_ssh::Session> session, const std::string& command, const std::vector<std::string>& args) {
  // Each argument stays one word for the remote shell.
  std::string line = command;
  for (const auto& a : args) line += " " + remote_ssh::QuoteForShell(a);
  auto out = session->StdoutPipe();
  if (!out) return std::unexpected(out.error());
  auto err = session->StderrPipe();
  if (!err) return std::unexpected(err.error());
  auto controller = std::make_unique<AsyncRemoteExecutor>(session, std::move(*out), std::move(*err), line);
  if (auto started = session->Start(line); !started) {
    return base::Fail("command on remote host failed to start with error: " + started.error().What() + "\n");
  }
  return controller;
}

CommandStatus RemoteExecutor::RunCommand(remote_ssh::Session& session, const std::string& command,
                                         const std::vector<std::string>& args) {
  // The caller keeps the session; the controller only borrows it.
  std::shared_ptr<remote_ssh::Session> borrowed(&session, [](remote_ssh::Session*) {});
  auto controller = RunCommandWithOutputStream(borrowed, command, args);
  if (!controller) return std::unexpected(controller.error());
  // Output nobody reads would stall a talkative command.
  auto drain = [](std::shared_ptr<remote_ssh::Reader> r) {
    char buf[16384];
    for (;;) {
      auto n = r->Read(buf);
      if (!n || *n == 0) return;
    }
  };
  std::thread errDrain(drain, (*controller)->Stderr());
  drain((*controller)->Stdout());
  errDrain.join();
  return (*controller)->Wait();
}

}  // namespace remote::executor
