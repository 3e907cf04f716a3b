// The metrics flusher: a thread that configures the metrics client until
// it can, and sends the queued metrics while the service answers; Stop ends
// it and sends what is left. One per process, owned by main.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "karrowind-gui/utils/router.h"

namespace karrowind::metrics {

class Flusher {
 public:
  ~Flusher() { Stop(); }
  // StartMetricsHandler: starts the thread once.
  void Start(const std::string& installFolder);
  // StopMetricsHandler: ends the thread, then, when the service answers,
  // sends every queued metric and finalizes the metrics client.
  void Stop();

 private:
  void Run(std::string installFolder);
  bool WaitQuit(std::chrono::milliseconds d);

  std::mutex mu_;  // guards quit_
  std::condition_variable cv_;
  bool quit_ = false;
  std::thread thread_;
};

// "/api/metrics".
void RegisterHandlers(utils::Router& router);

}  // namespace karrowind::metrics
