#include "base/process/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <linux/close_range.h>
#include <sched.h>
#include <sys/mman.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "base/result/sys_error.h"

extern char** environ;

namespace base::process {

struct Process::Reader {
  int fd = -1;
  Output output;
  std::thread thread;
};

namespace {

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Hands data on as lines with a bound on how much of one line is held.
class LineSplitter {
 public:
  LineSplitter(const std::function<void(std::string_view)>& sink, std::size_t maxLine)
      : sink_(sink), max_(maxLine == 0 ? 1 : maxLine) {}
  void Feed(std::string_view data) {
    while (!data.empty()) {
      auto nl = data.find('\n');
      std::size_t take = nl == std::string_view::npos ? data.size() : nl;
      std::size_t room = max_ - pending_.size();
      if (take > room) {  // the line outgrows the bound: hand on a piece
        pending_.append(data.substr(0, room));
        Emit();
        data.remove_prefix(room);
        continue;
      }
      pending_.append(data.substr(0, take));
      if (nl == std::string_view::npos) return;
      Emit();
      data.remove_prefix(take + 1);
    }
  }
  void Finish() {
    if (!pending_.empty()) Emit();
  }

 private:
  void Emit() {
    if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
    if (sink_) sink_(pending_);
    pending_.clear();
  }
  const std::function<void(std::string_view)>& sink_;
  std::size_t max_;
  std::string pending_;
};

// Everything the child needs, prepared before fork so that the child only
// makes system calls that are safe after fork in a threaded process.
struct ChildSetup {
  const char* program;
  char* const* argv;
  char* const* envp;
  const char* workingDir;  // null: the runner's
  int stdinFd;             // -1: the null device
  int stdoutFd;            // -1: the null device
  int stderrFd;            // -1: the null device
  int errorFd;             // gets errno when the child fails before exec
  bool dieWithParent;
  pid_t parent;
};

[[noreturn]] void ChildFail(int errorFd) {
  int err = errno;
  ssize_t ignored = ::write(errorFd, &err, sizeof err);
  (void)ignored;
  ::_exit(127);
}

// Runs in the child, which shares the runner's memory (CLONE_VM) until it
// execs: only system calls, no allocation, nothing written but its stack.
int RunChild(void* arg) {
  const ChildSetup& c = *static_cast<const ChildSetup*>(arg);
  // Own process group so that the whole tree can be killed.
  if (::setpgid(0, 0) != 0) ChildFail(c.errorFd);
  if (c.dieWithParent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ChildFail(c.errorFd);
    // The runner may have died before the signal was armed.
    if (::getppid() != c.parent) ::_exit(127);
  }
  // Default dispositions and an empty mask, whatever the runner has set.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) ChildFail(c.errorFd);
  if (::dup2(c.stdinFd >= 0 ? c.stdinFd : null, 0) < 0) ChildFail(c.errorFd);
  if (::dup2(c.stdoutFd >= 0 ? c.stdoutFd : null, 1) < 0) ChildFail(c.errorFd);
  if (::dup2(c.stderrFd >= 0 ? c.stderrFd : null, 2) < 0) ChildFail(c.errorFd);
  // Only standard input, output and error reach the program: every other
  // descriptor the runner holds (sockets of the callback server among them)
  // closes at exec.
  if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    struct rlimit lim {};
    rlim_t top = ::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY ? lim.rlim_cur : 65536;
    for (rlim_t fd = 3; fd < top; ++fd) {
      int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
      if (flags >= 0) ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
  }
  if (c.workingDir && ::chdir(c.workingDir) != 0) ChildFail(c.errorFd);
  ::execve(c.program, c.argv, c.envp);
  ChildFail(c.errorFd);
}

// The child starts on a stack of its own and shares the runner's memory
// until it execs, so no page table is copied (a fork of a runner with many
// threads costs milliseconds); the calling thread waits until then.
pid_t StartChild(ChildSetup& setup) {
  constexpr size_t kStack = 256 * 1024;
  void* stack = ::mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return -1;
  pid_t pid = ::clone(RunChild, static_cast<char*>(stack) + kStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &setup);
  int err = errno;
#if defined(__SANITIZE_ADDRESS__)
  // The child's frames leave their poisoning behind; a later stack mapped
  // at the same address must start clean.
  __asan_unpoison_memory_region(stack, kStack);
#endif
  ::munmap(stack, kStack);
  errno = err;
  return pid;
}

}  // namespace

base::Result<std::unique_ptr<Process>> Process::Spawn(SpawnOptions options) {
  std::unique_ptr<Process> p(new Process());
  p->options_ = std::move(options);
  const SpawnOptions& o = p->options_;

  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  int inPipe[2] = {-1, -1};
  auto closeAll = [&] {
    for (int* fd : {&outPipe[0], &outPipe[1], &errPipe[0], &errPipe[1], &inPipe[0], &inPipe[1]}) CloseFd(*fd);
  };
  // Close-on-exec everywhere: children spawned by other threads at the same
  // moment must not inherit these pipes.
  if (o.Stdout.Mode != OutputMode::Discard && ::pipe2(outPipe, O_CLOEXEC) != 0) {
    return base::Fail("failed to make stdout pipe: " + base::ErrnoText(errno));
  }
  if (o.Stderr.Mode != OutputMode::Discard && ::pipe2(errPipe, O_CLOEXEC) != 0) {
    int err = errno;
    closeAll();
    return base::Fail("failed to make stderr pipe: " + base::ErrnoText(err));
  }
  if (o.Stdin) {
    // Only the runner's end is non-blocking, so that the writer can be
    // stopped; the child gets an ordinary blocking descriptor.
    if (::pipe2(inPipe, O_CLOEXEC) != 0 || ::fcntl(inPipe[1], F_SETFL, O_NONBLOCK) != 0) {
      int err = errno;
      closeAll();
      return base::Fail("failed to make stdin pipe: " + base::ErrnoText(err));
    }
  }
  if (::pipe2(p->stopFds_, O_CLOEXEC | O_NONBLOCK) != 0) {
    int err = errno;
    closeAll();
    return base::Fail("failed to make stop pipe: " + base::ErrnoText(err));
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(o.Program.c_str()));
  for (const auto& a : o.Args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  char** env = environ;
  if (o.Environment) {
    for (const auto& e : *o.Environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    env = envp.data();
  }

  // The child reports a failure before exec through this pipe; a successful
  // exec closes it.
  int errorPipe[2] = {-1, -1};
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
    int err = errno;
    closeAll();
    return base::Fail("failed to make start pipe: " + base::ErrnoText(err));
  }
  ChildSetup setup{o.Program.c_str(), argv.data(), env, o.WorkingDir.empty() ? nullptr : o.WorkingDir.c_str(),
                   inPipe[0], outPipe[1], errPipe[1], errorPipe[1], o.DieWithParent, ::getpid()};
  pid_t pid = StartChild(setup);
  int forkErr = errno;
  CloseFd(errorPipe[1]);
  CloseFd(outPipe[1]);
  CloseFd(errPipe[1]);
  CloseFd(inPipe[0]);
  if (pid < 0) {
    CloseFd(errorPipe[0]);
    closeAll();
    return base::Fail(base::SysError("fork/exec", o.Program, forkErr));
  }
  int childErr = 0;
  ssize_t got;
  do {
    got = ::read(errorPipe[0], &childErr, sizeof childErr);
  } while (got < 0 && errno == EINTR);
  CloseFd(errorPipe[0]);
  if (got == static_cast<ssize_t>(sizeof childErr)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    closeAll();
    return base::Fail(base::SysError("fork/exec", o.Program, childErr));
  }
  p->pid_ = pid;

  for (auto [fd, out] : {std::pair{outPipe[0], &o.Stdout}, std::pair{errPipe[0], &o.Stderr}}) {
    if (fd < 0) continue;
    auto r = std::make_unique<Reader>();
    r->fd = fd;
    r->output = *out;
    p->readers_.push_back(std::move(r));
  }
  {
    base::sync::MutexLock lock(p->mu_);
    p->readersRunning_ = static_cast<int>(p->readers_.size()) + (inPipe[1] >= 0 ? 1 : 0);
  }
  if (inPipe[1] >= 0) {
    p->stdinFd_ = inPipe[1];
    p->stdinWriter_ = std::thread([self = p.get()] { self->WriteStdin(); });
  }
  for (auto& r : p->readers_) {
    Process* self = p.get();
    Reader* reader = r.get();
    reader->thread = std::thread([self, reader] {
      const SpawnOptions& opts = self->options_;
      LineSplitter lines(reader->output.Sink, opts.MaxLineBytes);
      std::string buf(opts.ChunkBytes == 0 ? 4096 : opts.ChunkBytes, '\0');
      pollfd fds[2] = {{reader->fd, POLLIN, 0}, {self->stopFds_[0], POLLIN, 0}};
      for (;;) {
        int n = ::poll(fds, 2, -1);
        if (n < 0) {
          if (errno == EINTR) continue;
          break;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
          ssize_t got = ::read(reader->fd, buf.data(), buf.size());
          if (got < 0 && errno == EINTR) continue;
          if (got <= 0) break;
          std::string_view data(buf.data(), static_cast<std::size_t>(got));
          if (reader->output.Mode == OutputMode::Lines) {
            lines.Feed(data);
          } else if (reader->output.Sink) {
            reader->output.Sink(data);
          }
          continue;
        }
        if (fds[1].revents) break;  // stopped: the grace after the exit is over
      }
      if (reader->output.Mode == OutputMode::Lines) lines.Finish();
      self->StreamThreadDone();
    });
  }
  p->watcher_ = std::thread([self = p.get()] { self->WatchExit(); });
  return p;
}

void Process::StreamThreadDone() {
  base::sync::MutexLock lock(mu_);
  --readersRunning_;
  cv_.NotifyAll();
}

void Process::WriteStdin() {
  // A child that ends without reading makes the write fail with EPIPE; the
  // signal that comes with it is held on this thread and dropped below, so
  // it never reaches the runner.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

  const std::string& data = *options_.Stdin;
  std::size_t written = 0;
  pollfd fds[2] = {{stdinFd_, POLLOUT, 0}, {stopFds_[0], POLLIN, 0}};
  while (written < data.size()) {
    ssize_t n = ::write(stdinFd_, data.data() + written, data.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
      if (fds[1].revents) break;  // stopped: the grace after the exit is over
      continue;
    }
    break;
  }
  CloseFd(stdinFd_);
  timespec none{};
  while (sigtimedwait(&pipeSignal, nullptr, &none) == SIGPIPE) {
  }
  StreamThreadDone();
}

void Process::WatchExit() {
  siginfo_t info{};
  for (;;) {
    // WNOWAIT leaves the child a zombie: its pid, and so its group id, stay
    // reserved until the destructor reaps it, which makes KillGroup safe.
    int rc = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    if (rc == 0 || errno != EINTR) break;
  }
  ExitStatus st;
  if (info.si_code == CLD_EXITED) {
    st.Exited = true;
    st.Code = info.si_status;
  } else {
    st.Signal = info.si_status;
  }
  base::sync::MutexLock lock(mu_);
  status_ = st;
  cv_.NotifyAll();
  auto drained = [&]() REQUIRES(mu_) { return readersRunning_ == 0; };
  if (!cv_.WaitFor(mu_, options_.ReaderGrace, drained)) {
    char b = 1;
    [[maybe_unused]] ssize_t n = ::write(stopFds_[1], &b, 1);
    cv_.Wait(mu_, drained);
  }
  readersFinished_ = true;
  cv_.NotifyAll();
}

base::Status Process::KillGroup(int signal) {
  if (::killpg(pid_, signal) != 0 && errno != ESRCH) {
    return base::Fail(base::SysError("kill process group", std::to_string(pid_), errno));
  }
  return {};
}

ExitStatus Process::Wait() {
  base::sync::MutexLock lock(mu_);
  cv_.Wait(mu_, [&]() REQUIRES(mu_) { return readersFinished_; });
  return *status_;
}

std::optional<ExitStatus> Process::WaitFor(std::chrono::nanoseconds timeout) {
  // A deadline past what the clock can hold would overflow into the past.
  if (timeout > std::chrono::hours(24 * 365 * 100)) return Wait();
  base::sync::MutexLock lock(mu_);
  if (!cv_.WaitFor(mu_, timeout, [&]() REQUIRES(mu_) { return status_.has_value(); })) return std::nullopt;
  cv_.Wait(mu_, [&]() REQUIRES(mu_) { return readersFinished_; });
  return *status_;
}

Process::~Process() {
  bool running;
  {
    base::sync::MutexLock lock(mu_);
    running = !status_.has_value();
  }
  if (running) (void)KillGroup(SIGKILL);
  if (watcher_.joinable()) watcher_.join();
  if (stdinWriter_.joinable()) stdinWriter_.join();
  CloseFd(stdinFd_);
  for (auto& r : readers_) {
    if (r->thread.joinable()) r->thread.join();
    CloseFd(r->fd);
  }
  if (pid_ > 0) {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  CloseFd(stopFds_[0]);
  CloseFd(stopFds_[1]);
}

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> FindExecutable(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (IsExecutableFile(name)) return name;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "";
  for (;;) {
    auto colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  return out;
}

std::vector<std::string> MergeEnvironment(const std::vector<std::string>& entries) {
  std::vector<std::string> out;
  std::unordered_map<std::string, std::size_t> index;
  for (const auto& e : entries) {
    std::string name = e.substr(0, e.find('='));
    auto [it, fresh] = index.emplace(name, out.size());
    if (fresh) {
      out.push_back(e);
    } else {
      out[it->second] = e;
    }
  }
  return out;
}

}  // namespace base::process
