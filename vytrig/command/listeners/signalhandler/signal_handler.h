// Turns the first interrupt signal of a run into a stop of scheduling and a
// clean-up (SetupCloseHandler), or lets the debug command wait for one
// (WaitForInterrupt). Signals reach a queue of capacity 1 through a relay
// thread; a signal that finds the queue full is dropped, so later
// interrupts neither stop the process nor start a second clean-up. One per
// process; its threads are owned and joined when it is destroyed.
#pragma once

#include <memory>

#include "base/queue/blocking_queue.h"
#include "vytrig/scheduler/scheduler.h"

namespace vytrig::signalhandler {

class SignalHandler {
 public:
  virtual ~SignalHandler() = default;
  // Queues the signal as if it had been received.
  virtual void SendSignal(int signal) = 0;
  // Subscribes to interrupts and starts the thread that handles the first
  // one; returns at once.
  virtual void SetupCloseHandler() = 0;
  // Subscribes to interrupts and blocks until one arrives.
  virtual void WaitForInterrupt() = 0;
};

// The scheduler and the early-exit manager may be null (the debug command
// only waits).
std::shared_ptr<SignalHandler> NewSignalHandler(scheduler::SchedulerPtr scheduler,
                                                std::shared_ptr<scheduler::EarlyExitManager> earlyExit);

}  // namespace vytrig::signalhandler
