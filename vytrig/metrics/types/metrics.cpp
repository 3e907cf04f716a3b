#include "vytrig/metrics/types/metrics.h"

namespace vytrig::metrics {

bool Cast(const Dimension& d, Value& v) {
  switch (static_cast<Kind>(d.MetricType)) {
    case Kind::Bool:
      if (std::holds_alternative<bool>(v)) return true;
      v = false;
      return false;
    case Kind::Int:
      if (std::holds_alternative<Int>(v)) return true;
      v = Int{0};
      return false;
    case Kind::Int64:
      if (std::holds_alternative<int64_t>(v)) return true;
      v = int64_t{0};
      return false;
    case Kind::Float64:
      if (std::holds_alternative<double>(v)) return true;
      v = 0.0;
      return false;
    case Kind::String:
      if (std::holds_alternative<std::string>(v)) return true;
      v = std::string();
      return false;
  }
  v = std::monostate{};
  return false;
}

nlohmann::ordered_json ValueJson(const Value& v) {
  return std::visit(
      [](const auto& x) -> nlohmann::ordered_json {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, Int>) {
          return x.v;
        } else {
          return x;
        }
      },
      v);
}

nlohmann::ordered_json DimensionsJson(const DimensionMap& m) {
  std::map<std::string, const Value*> byName;
  for (const auto& [d, v] : m) byName[d.MetricName] = &v;
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& [name, v] : byName) out[name] = ValueJson(*v);
  return out;
}

Metric::Metric(std::string name, std::string type, Value v, std::optional<DimensionMap> dims)
    : name_(name.empty() ? "unknown" : std::move(name)),
      type_(std::move(type)),
      value_(std::move(v)),
      dims_(dims.value_or(DimensionMap{})) {}

void Metric::AddDimension(const Dimension& d, Value v) {
  std::lock_guard lock(mu_);
  dims_[d] = std::move(v);
}

DimensionMap Metric::Dimensions() const {
  std::lock_guard lock(mu_);
  return dims_;
}

nlohmann::ordered_json Metric::ToJson() const {
  std::lock_guard lock(mu_);
  nlohmann::ordered_json j;
  j["name"] = name_;
  j["type"] = type_;
  j["value"] = ValueJson(value_);
  j["dimensions"] = DimensionsJson(dims_);
  return j;
}

std::string Metric::Name() const {
  std::lock_guard lock(mu_);
  return name_;
}

void Metric::SetDimensions(std::optional<DimensionMap> m) {
  std::lock_guard lock(mu_);
  if (m) dims_ = std::move(*m);
}

void Metric::SetName(std::string name) {
  std::lock_guard lock(mu_);
  name_ = std::move(name);
}

void Metric::SetType(std::string type) {
  std::lock_guard lock(mu_);
  type_ = std::move(type);
}

void Metric::SetValue(Value v) {
  std::lock_guard lock(mu_);
  value_ = std::move(v);
}

std::string Metric::Type() const {
  std::lock_guard lock(mu_);
  return type_;
}

Value Metric::GetValue() const {
  std::lock_guard lock(mu_);
  return value_;
}

CountMetric::CountMetric(std::string name, int64_t value, std::optional<DimensionMap> dims)
    : Metric(std::move(name), "COUNT", Int{value}, std::move(dims)) {}

void CountMetric::SetValue(Value v) {
  std::lock_guard lock(mu_);
  if (auto* i = std::get_if<Int>(&v)) value_ = *i;
  if (auto* i = std::get_if<int64_t>(&v)) value_ = Int{*i};
}

void CountMetric::Increment() {
  std::lock_guard lock(mu_);
  std::get<Int>(value_).v++;
}

void CountMetric::Decrement() {
  std::lock_guard lock(mu_);
  std::get<Int>(value_).v--;
}

PingMetric::PingMetric(std::string name, std::optional<DimensionMap> dims)
    : Metric(std::move(name), "PING", std::monostate{}, std::move(dims)) {}

TimerMetric::TimerMetric(std::string name, std::optional<DimensionMap> dims)
    : Metric(std::move(name), "TIMER", Int{0}, std::move(dims)), start_(std::chrono::steady_clock::now()) {}

void TimerMetric::EndTimer() {
  auto elapsed = std::chrono::steady_clock::now() - start_;
  std::lock_guard lock(mu_);
  value_ = std::chrono::duration<double>(elapsed).count();
}

void TimerMetric::EndTimerAndCollect(MetricClient* client) {
  EndTimer();
  if (client) client->CollectMetric(shared_from_this());
}

MetricPtr NewGenericMetric(std::string name, std::string type, Value value, std::optional<DimensionMap> dims) {
  return MetricPtr(new Metric(std::move(name), std::move(type), std::move(value), std::move(dims)));
}

std::shared_ptr<PingMetric> NewPingMetric(std::string name, std::optional<DimensionMap> dims) {
  return std::make_shared<PingMetric>(std::move(name), std::move(dims));
}

std::shared_ptr<CountMetric> NewCountMetric(std::string name, int64_t value, std::optional<DimensionMap> dims) {
  return std::make_shared<CountMetric>(std::move(name), value, std::move(dims));
}

std::shared_ptr<TimerMetric> NewTimerMetric(std::string name, std::optional<DimensionMap> dims) {
  return std::make_shared<TimerMetric>(std::move(name), std::move(dims));
}

}  // namespace vytrig::metrics
