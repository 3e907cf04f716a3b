// The GUI's usage metrics: a process-wide queue of metrics that fills from
// start-up and is sent through the metrics client once config.json names
// credentials and the metrics service answers. Every method may be called
// from any thread: the creation and configuration share one lock, the
// queue has its own.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "vytrig/metrics/types/metrics.h"

namespace karrowind::metrics::client {

struct MetricQueueItem {
  std::string MetricName;
  vytrig::metrics::DimensionMap MetricDimensionMap;
};

// One log entry of the browser application.
struct FrontendLog {
  std::string Level;
  std::string Message;
  std::string ErrorMessage, ErrorName, ErrorStackTrace;
  nlohmann::json Context = nlohmann::json::object();
};

class UIMetricsClient {
 public:
  // A random UUID (version 4) made with the singleton.
  const std::string BackendExecutionId;

  // Makes the metrics client once, from config.json's credentials; does
  // nothing while one exists or when config.json or the credentials cannot
  // be had (the next call tries again).
  void ConfigureMetricsClient(const std::string& installFolder);
  void CollectRunMetric();
  void CollectFrontendLogMetric(const FrontendLog& log);
  // Hands the metric to the metrics client when it is accessible; drops it
  // otherwise.
  void CollectMetric(const std::string& name, const vytrig::metrics::DimensionMap& dims);
  // A metrics client exists and its service answers a signed probe.
  bool IsMetricsClientAccessible();
  bool IsMetricQueueEmpty();
  void EnqueueMetric(MetricQueueItem item);
  std::optional<MetricQueueItem> DequeueMetric();
  // Sends what the metrics client still holds.
  void Finalize();

  UIMetricsClient();

 private:
  vytrig::metrics::MetricClientPtr Client();

  std::mutex lock_;  // guards client_ and installFolder_
  vytrig::metrics::MetricClientPtr client_;
  std::string installFolder_;
  std::mutex queueLock_;  // guards queue_
  std::deque<MetricQueueItem> queue_;
};

// The singleton, made on first use.
UIMetricsClient& GetMetricsClient();

// The text form of a context value: a text unchanged, true or false, a
// number in the shortest general form (a million is 1e+06).
std::string ContextText(const nlohmann::json& value);

}  // namespace karrowind::metrics::client
