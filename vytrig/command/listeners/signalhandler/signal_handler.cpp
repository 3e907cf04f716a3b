#include "vytrig/command/listeners/signalhandler/signal_handler.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "vytrig/logger/logger.h"

namespace vytrig::signalhandler {
namespace {

// The write end the signal handler writes a byte into; set once.
std::atomic<int> relayWriteFd{-1};

void OnInterrupt(int) {
  int saved = errno;
  int fd = relayWriteFd.load();
  if (fd >= 0) {
    char b = 1;
    ssize_t ignored = ::write(fd, &b, 1);
    (void)ignored;
  }
  errno = saved;
}

// A signal that is no interrupt, sent to wake the waiting threads at the end.
constexpr int kStop = 0;

class Handler : public SignalHandler {
 public:
  Handler(scheduler::SchedulerPtr scheduler, std::shared_ptr<scheduler::EarlyExitManager> earlyExit)
      : scheduler_(std::move(scheduler)), earlyExit_(std::move(earlyExit)) {}

  ~Handler() override {
    {
      std::lock_guard g(mu_);
      closing_ = true;
    }
    if (relayFds_[1] >= 0) {
      relayWriteFd.store(-1);
      ::close(relayFds_[1]);  // ends the relay's read
    }
    if (relay_.joinable()) relay_.join();
    if (relayFds_[0] >= 0) ::close(relayFds_[0]);
    (void)channel_.TryPush(kStop);
    if (interrupt_.joinable()) interrupt_.join();
  }

  void SendSignal(int signal) override { (void)channel_.TryPush(signal); }

  void SetupCloseHandler() override {
    Subscribe();
    std::lock_guard g(mu_);
    if (interrupt_.joinable()) return;
    interrupt_ = std::thread([this] {
      if (channel_.Pop() != SIGINT) return;
      logger::Default()->Info("Interrupt signal received.");
      if (scheduler_) scheduler_->StopScheduling();
      if (earlyExit_) earlyExit_->CleanUpAndExit("User Interrupt", "");
    });
  }

  void WaitForInterrupt() override {
    Subscribe();
    while (channel_.Pop() != SIGINT) {
      std::lock_guard g(mu_);
      if (closing_) return;
    }
    logger::Default()->Info("Interrupt signal received.");
  }

 private:
  // Routes SIGINT into the queue, once per process.
  void Subscribe() {
    std::lock_guard g(mu_);
    if (relay_.joinable()) return;
    if (::pipe2(relayFds_, O_CLOEXEC) != 0) return;
    relayWriteFd.store(relayFds_[1]);
    relay_ = std::thread([this] {
      char b;
      for (;;) {
        ssize_t n = ::read(relayFds_[0], &b, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        (void)channel_.TryPush(SIGINT);  // a full queue drops it
      }
    });
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
  }

  scheduler::SchedulerPtr scheduler_;
  std::shared_ptr<scheduler::EarlyExitManager> earlyExit_;
  base::BlockingQueue<int> channel_{1};
  std::mutex mu_;
  bool closing_ = false;
  int relayFds_[2] = {-1, -1};
  std::thread relay_;
  std::thread interrupt_;
};

}  // namespace

std::shared_ptr<SignalHandler> NewSignalHandler(scheduler::SchedulerPtr scheduler,
                                                std::shared_ptr<scheduler::EarlyExitManager> earlyExit) {
  return std::make_shared<Handler>(std::move(scheduler), std::move(earlyExit));
}

}  // namespace vytrig::signalhandler
