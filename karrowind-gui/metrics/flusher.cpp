#include "karrowind-gui/metrics/flusher.h"

#include "karrowind-gui/metrics/client/ui_metrics_client.h"
#include "karrowind-gui/metrics/internal/handler/metrics_handler.h"

namespace karrowind::metrics {

namespace {

void Drain(client::UIMetricsClient& c) {
  while (c.IsMetricsClientAccessible()) {
    auto item = c.DequeueMetric();
    if (!item) return;
    c.CollectMetric(item->MetricName, item->MetricDimensionMap);
  }
}

}  // namespace

void Flusher::Start(const std::string& installFolder) {
  if (thread_.joinable()) return;
  thread_ = std::thread([this, installFolder] { Run(installFolder); });
}

bool Flusher::WaitQuit(std::chrono::milliseconds d) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, d, [&] { return quit_; });
}

void Flusher::Run(std::string installFolder) {
  auto& c = client::GetMetricsClient();
  while (!WaitQuit(std::chrono::milliseconds(0))) {
    if (c.IsMetricsClientAccessible()) {
      if (!c.IsMetricQueueEmpty()) Drain(c);
    } else {
      c.ConfigureMetricsClient(installFolder);
      if (WaitQuit(std::chrono::seconds(1))) return;
    }
    if (WaitQuit(std::chrono::seconds(1))) return;
  }
}

void Flusher::Stop() {
  {
    std::lock_guard lock(mu_);
    if (quit_ || !thread_.joinable()) return;
    quit_ = true;
  }
  cv_.notify_all();
  thread_.join();
  auto& c = client::GetMetricsClient();
  if (c.IsMetricsClientAccessible()) {
    Drain(c);
    c.Finalize();
  }
}

void RegisterHandlers(utils::Router& router) { router.Handle("/api/metrics", handler::HandleFrontendLog); }

}  // namespace karrowind::metrics
