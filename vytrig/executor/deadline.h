// The time limits of one test-case process: after the soft time-out the run
// counts as timed out; at the hard deadline (soft time-out plus clean-up
// time) the process's whole group is killed. One owned timer thread per
// process, stopped and joined by Cancel or the destructor. Safe from any
// thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vytrig::executor::detail {

class Deadline {
 public:
  // soft <= 0: no limit at all; the thread is not started.
  Deadline(std::chrono::milliseconds soft, std::chrono::nanoseconds cleanup, std::function<void()> onHard);
  ~Deadline();
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  void Cancel();
  bool TimedOut() const { return timedOut_.load(); }
  bool HardFired() const { return hardFired_.load(); }

 private:
  void Run(std::chrono::steady_clock::time_point start);

  std::chrono::milliseconds soft_;
  std::chrono::nanoseconds cleanup_;
  std::function<void()> onHard_;
  std::atomic<bool> timedOut_{false};
  std::atomic<bool> hardFired_{false};
  std::mutex mu_;
  std::condition_variable cv_;
  bool cancelled_ = false;
  std::thread thread_;
};

}  // namespace vytrig::executor::detail
