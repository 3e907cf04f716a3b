// The process-wide client-side monitoring reporter: request threads hand
// records to a bounded queue without waiting (full or paused: dropped), and
// one sender thread writes each as a UDP datagram to the local agent.
// Start, Push and the Send* functions may be called from any thread; the
// sender thread is owned by the reporter and joined when it is closed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/result/result.h"
#include "kez-sdk/kez/csm/metric.h"

namespace kez::csm {

inline constexpr size_t MetricsChannelSize = 100;
inline constexpr const char* kAPICallMetricHandlerName = "kezcsm.SendAPICallMetric";
inline constexpr const char* kAPICallAttemptMetricHandlerName = "kezcsm.SendAPICallAttemptMetric";

// "127.0.0.1" for an empty or "localhost" host, "31000" for an empty port,
// IPv6 literals in brackets.
std::string AddressWithDefaults(const std::string& host, const std::string& port);

// A bounded queue of records with a pause flag; never blocks a producer.
class MetricChan {
 public:
  explicit MetricChan(size_t capacity) : capacity_(capacity) {}
  // False when the record was dropped (paused or full).
  bool Push(Metric m);
  // Waits for a record or for `stop`; nullopt when stopped.
  std::optional<Metric> Pop(const std::atomic<bool>& stop);
  // Wakes a waiting Pop after its stop flag was set. Takes the lock so the
  // wake-up cannot fall between Pop's check of the flag and its wait.
  void Wake();
  bool Paused() const { return paused_.load() == 1; }
  void SetPaused(bool p) { paused_.exchange(p ? 1 : 0); }
  size_t Size() const;

 private:
  const size_t capacity_;
  std::atomic<uint64_t> paused_{0};
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Metric> queue_;
};

class Reporter {
 public:
  // Creates the process-wide reporter on first use, or reuses it when the
  // client id and address match; (re)connects its socket.
  static base::Result<std::shared_ptr<Reporter>> Start(const std::string& clientID, const std::string& url);
  // The process-wide reporter, or null.
  static std::shared_ptr<Reporter> Current();

  ~Reporter();
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;

  const std::string& ClientID() const { return clientID_; }
  const std::string& URL() const { return url_; }
  MetricChan& Metrics() { return metrics_; }
  void Pause() { metrics_.SetPaused(true); }
  void Continue() { metrics_.SetPaused(false); }
  // Stops and joins the sender thread; later records are dropped.
  void Close();

 private:
  struct Conn;
  Reporter(std::string clientID, std::string url) : clientID_(std::move(clientID)), url_(std::move(url)) {}
  base::Status Connect(const std::string& url);
  void Run();

  const std::string clientID_;
  const std::string url_;
  MetricChan metrics_{MetricsChannelSize};
  // Replaced whole by Connect while the sender thread writes through it.
  std::atomic<std::shared_ptr<Conn>> conn_;
  std::atomic<bool> stop_{false};
  std::thread sender_;
};

// What the reporting handlers read of a request.
struct RequestInfo {
  std::string OperationName;
  std::string ServiceID;
  std::string UserAgent;
  std::optional<std::string> Region;  // absent: the configuration holds no region
  std::string RequestID;
  int RetryCount = 0;
  int MaxRetries = 0;  // of the request's retryer
  std::chrono::system_clock::time_point Created;
  std::chrono::system_clock::time_point AttemptStart;
  std::optional<int> StatusCode;  // when there is a response
  // The request's error when it is a coded error: its code and full text.
  std::optional<std::pair<std::string, std::string>> CodedError;
  // The access key id of the request's credentials; an error gives nullopt.
  std::function<std::optional<std::string>()> AccessKey;
};

Metric MakeAPICallAttemptMetric(const std::string& clientID, const RequestInfo& r,
                                std::chrono::system_clock::time_point now);
Metric MakeAPICallMetric(const std::string& clientID, const RequestInfo& r, std::chrono::system_clock::time_point now);

// The reporting handlers: after each attempt, and once when the request
// completes. No-ops without a process-wide reporter.
void SendAPICallAttemptMetric(const RequestInfo& r,
                              std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
void SendAPICallMetric(const RequestInfo& r,
                       std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

namespace detail {
// Closes and forgets the process-wide reporter, so tests start clean.
void ResetProcessReporter();
}  // namespace detail

}  // namespace kez::csm
