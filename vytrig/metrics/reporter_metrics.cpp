#include "vytrig/metrics/reporter_metrics.h"

#include "vytrig/metrics/dimensions.h"

namespace vytrig::metrics {
namespace {

// The value in the given kind, or none when the JSON value does not fit it.
std::optional<Value> AsKind(const nlohmann::ordered_json& v, Kind kind) {
  switch (kind) {
    case Kind::Bool:
      if (v.is_boolean()) return Value(v.get<bool>());
      break;
    case Kind::Int:
      if (v.is_number_integer()) return Value(Int{v.get<int64_t>()});
      break;
    case Kind::Int64:
      if (v.is_number_integer()) return Value(v.get<int64_t>());
      break;
    case Kind::Float64:
      if (v.is_number()) return Value(v.get<double>());
      break;
    case Kind::String:
      if (v.is_string()) return Value(v.get<std::string>());
      break;
  }
  return std::nullopt;
}

std::pair<Dimension, Value> ToDimension(const std::string& name, const nlohmann::ordered_json& v) {
  if (auto kind = KindOfDimension(name)) {
    if (auto value = AsKind(v, *kind)) return {Dim(name, *kind), std::move(*value)};
  }
  if (v.is_boolean()) return {Dim(name, Kind::Bool), v.get<bool>()};
  if (v.is_number_integer()) return {Dim(name, Kind::Int), Int{v.get<int64_t>()}};
  if (v.is_number()) return {Dim(name, Kind::Float64), v.get<double>()};
  if (v.is_string()) return {Dim(name, Kind::String), v.get<std::string>()};
  return {Dim(name, Kind::String), std::monostate{}};
}

class ReporterMetrics final : public junitreporter::types::MetricClient {
 public:
  explicit ReporterMetrics(MetricClientPtr client) : client_(std::move(client)) {}

  void CollectMetric(const junitreporter::types::Metric& metric) override {
    DimensionMap dims;
    for (const auto& [name, value] : metric.Dimensions.items()) dims.insert(ToDimension(name, value));
    if (metric.Type == junitreporter::types::MetricType::Count) {
      client_->CollectMetric(NewCountMetric(metric.Name, metric.Count, std::move(dims)));
    } else {
      client_->CollectMetric(NewPingMetric(metric.Name, std::move(dims)));
    }
  }

  void AddDimension(const std::string& name, const std::string& value) override {
    auto [dim, v] = ToDimension(name, value);
    client_->AddDimension(dim, std::move(v));
  }

  bool IsAPIAccessible() override { return client_->IsAPIAccessible(); }

 private:
  MetricClientPtr client_;
};

}  // namespace

std::shared_ptr<junitreporter::types::MetricClient> NewReporterMetrics(MetricClientPtr client) {
  if (!client) client = std::make_shared<NoOpMetrics>();
  return std::make_shared<ReporterMetrics>(std::move(client));
}

}  // namespace vytrig::metrics
