#include "karrowind-gui/metrics/client/ui_metrics_client.h"

#include <charconv>
#include <cstdio>
#include <thread>

#include "base/uuid/uuid.h"
#include "karrowind-gui/config/file/config/config_file.h"
#include "karrowind-gui/debug/debug.h"
#include "karrowind-gui/metrics/metricNames/metric_names.h"
#include "karrowind-gui/utils/suite_info.h"
#include "vytrig/common/credentials/credentials.h"
#include "vytrig/common/metrics/metrics_client.h"

namespace karrowind::metrics::client {

using vytrig::metrics::Dim;
using vytrig::metrics::DimensionMap;
using vytrig::metrics::Kind;

UIMetricsClient::UIMetricsClient() : BackendExecutionId(base::uuid::NewV4()) {}

UIMetricsClient& GetMetricsClient() {
  static UIMetricsClient instance;
  return instance;
}

namespace {

void DebugPrint(const std::string& text) {
  if (debug::IsDebugBuild()) std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

void UIMetricsClient::ConfigureMetricsClient(const std::string& installFolder) {
  std::lock_guard g(lock_);
  if (client_) return;
  installFolder_ = installFolder;
  config::file::configfile::File conf(installFolder + "/configs/config.json");
  if (auto s = conf.Read(); !s) return DebugPrint(s.error().What());
  std::string suite, version;
  auto names = utils::DirectoryReader(installFolder + "/tests").DirectoryNames();
  if (!names) {
    DebugPrint("Error retrieving suites");
  } else if (!names->empty()) {
    if (auto info = utils::GetSuiteInfo(*names)) {
      suite = info->SuiteId;
      version = info->Version;
    } else {
      DebugPrint("Unable to retrieve suite info");
    }
  }
  const auto& auth = conf.Get().AuthInfo;
  auto creds = vytrig::credentials::GetKezCredentials(auth.Method, auth.Creds.Profile);
  if (!creds) return DebugPrint(creds.error().What());
  auto c = vytrig::commonmetrics::GetMetricsClient(*creds);
  c->SetDimensions(DimensionMap{
      {Dim("host_os", Kind::String), std::string("linux")},
      {Dim("host_arch", Kind::String), std::string("amd64")},
      {Dim("num_cpus", Kind::Int), vytrig::metrics::Int{static_cast<int64_t>(std::thread::hardware_concurrency())}},
      {Dim("ui_backend_execution_id", Kind::String), BackendExecutionId},
      {Dim("ui_version", Kind::String), version},
      {Dim("test_suite_name", Kind::String), suite},
  });
  client_ = std::move(c);
}

vytrig::metrics::MetricClientPtr UIMetricsClient::Client() {
  std::lock_guard g(lock_);
  return client_;
}

void UIMetricsClient::CollectRunMetric() {
  EnqueueMetric({names::kRun, DimensionMap{{Dim(names::kMetricSource, Kind::String), std::string(names::kSourceBackend)}}});
}

std::string ContextText(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number()) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value.get<double>(), std::chars_format::general);
    if (ec == std::errc()) return std::string(buf, end);
  }
  return value.dump();
}

void UIMetricsClient::CollectFrontendLogMetric(const FrontendLog& log) {
  auto text = [](const char* name) { return Dim(name, Kind::String); };
  DimensionMap dims{
      {text(names::kMetricSource), std::string(names::kSourceFrontend)},
      {text("ui_frontend_level"), log.Level},
      {text("ui_frontend_mesage"), log.Message},
  };
  std::string level = log.Level;
  for (auto& ch : level) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (level == "error") {
    dims[text("ui_frontend_error_name")] = log.ErrorName;
    dims[text("ui_frontend_error_message")] = log.ErrorMessage;
    dims[text("ui_frontend_error_stack")] = log.ErrorStackTrace;
  }
  if (log.Context.is_object()) {
    for (auto it = log.Context.begin(); it != log.Context.end(); ++it) dims[text(it.key().c_str())] = ContextText(*it);
  }
  EnqueueMetric({names::kFrontend, std::move(dims)});
}

void UIMetricsClient::CollectMetric(const std::string& name, const DimensionMap& dims) {
  auto c = Client();
  if (!c || !c->IsAPIAccessible()) return;
  c->CollectMetric(vytrig::metrics::NewPingMetric(name, dims));
}

bool UIMetricsClient::IsMetricsClientAccessible() {
  auto c = Client();
  return c && c->IsAPIAccessible();
}

bool UIMetricsClient::IsMetricQueueEmpty() {
  std::lock_guard g(queueLock_);
  return queue_.empty();
}

void UIMetricsClient::EnqueueMetric(MetricQueueItem item) {
  std::lock_guard g(queueLock_);
  queue_.push_back(std::move(item));
}

std::optional<MetricQueueItem> UIMetricsClient::DequeueMetric() {
  std::lock_guard g(queueLock_);
  if (queue_.empty()) return std::nullopt;
  auto item = std::move(queue_.front());
  queue_.pop_front();
  return item;
}

void UIMetricsClient::Finalize() {
  if (auto c = Client()) c->Finalize();
}

}  // namespace karrowind::metrics::client
