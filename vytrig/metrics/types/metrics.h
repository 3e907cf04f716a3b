// Usage metrics: typed dimensions, the PING, COUNT and TIMER metrics and the
// client interface that collects and uploads them. Metrics are shared
// objects (a collected metric is serialised in the state it has when its
// batch is sent); each metric guards its own state, so any thread may use it.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/result/result.h"

namespace vytrig::metrics {

// Value kinds, numbered as the metrics service knows them.
enum class Kind : int { Bool = 1, Int = 2, Int64 = 6, Float64 = 14, String = 24 };

struct Dimension {
  std::string MetricName;
  int MetricType = 0;
  auto operator<=>(const Dimension&) const = default;
};

inline Dimension Dim(std::string name, Kind kind) { return Dimension{std::move(name), static_cast<int>(kind)}; }

// The int kind, kept apart from int64 although both are 64-bit.
struct Int {
  int64_t v = 0;
  bool operator==(const Int&) const = default;
};
using Value = std::variant<std::monostate, bool, Int, int64_t, double, std::string>;
using DimensionMap = std::map<Dimension, Value>;

// Coerces a value to the dimension's kind; false when it had another kind
// (the value is then that kind's zero value, or absent for unknown kinds).
bool Cast(const Dimension& d, Value& v);

nlohmann::ordered_json ValueJson(const Value& v);
// One member per entry in ascending name order; one entry wins when two
// share a name.
nlohmann::ordered_json DimensionsJson(const DimensionMap& m);

class Metric : public std::enable_shared_from_this<Metric> {
 public:
  virtual ~Metric() = default;
  void AddDimension(const Dimension& d, Value v);
  DimensionMap Dimensions() const;
  nlohmann::ordered_json ToJson() const;
  std::string Name() const;
  void SetDimensions(std::optional<DimensionMap> m);
  void SetName(std::string name);
  virtual void SetType(std::string type);
  virtual void SetValue(Value v);
  std::string Type() const;
  Value GetValue() const;

 protected:
  Metric(std::string name, std::string type, Value v, std::optional<DimensionMap> dims);
  mutable std::mutex mu_;
  std::string name_;
  std::string type_;
  Value value_;
  DimensionMap dims_;
  friend std::shared_ptr<Metric> NewGenericMetric(std::string, std::string, Value, std::optional<DimensionMap>);
};
using MetricPtr = std::shared_ptr<Metric>;

class CountMetric : public Metric {
 public:
  CountMetric(std::string name, int64_t value, std::optional<DimensionMap> dims);
  void SetType(std::string) override {}
  void SetValue(Value v) override;
  void Increment();
  void Decrement();
};

class PingMetric : public Metric {
 public:
  PingMetric(std::string name, std::optional<DimensionMap> dims);
  void SetType(std::string) override {}
  void SetValue(Value) override {}
};

class MetricClient;

class TimerMetric : public Metric {
 public:
  TimerMetric(std::string name, std::optional<DimensionMap> dims);
  void SetType(std::string) override {}
  void SetValue(Value) override {}
  void EndTimer();
  void EndTimerAndCollect(MetricClient* client);

 private:
  std::chrono::steady_clock::time_point start_;
};

// An empty name becomes "unknown": C++ cannot name the calling function.
MetricPtr NewGenericMetric(std::string name, std::string type, Value value, std::optional<DimensionMap> dims);
std::shared_ptr<PingMetric> NewPingMetric(std::string name, std::optional<DimensionMap> dims = std::nullopt);
std::shared_ptr<CountMetric> NewCountMetric(std::string name, int64_t value,
                                            std::optional<DimensionMap> dims = std::nullopt);
std::shared_ptr<TimerMetric> NewTimerMetric(std::string name, std::optional<DimensionMap> dims = std::nullopt);

class MetricClient {
 public:
  virtual ~MetricClient() = default;
  virtual void AddDimension(const Dimension& d, Value v) = 0;
  virtual void CollectMetric(MetricPtr m) = 0;
  virtual std::optional<DimensionMap> Dimensions() = 0;
  virtual std::string DumpMetrics() = 0;
  virtual void Finalize() = 0;
  virtual bool IsAPIAccessible() = 0;
  virtual base::Result<std::string> MarshalJSON() = 0;
  virtual base::Status SendMetrics() = 0;
  virtual void SetDimensions(std::optional<DimensionMap> m) = 0;
};
using MetricClientPtr = std::shared_ptr<MetricClient>;

class NoOpMetrics : public MetricClient {
 public:
  void AddDimension(const Dimension&, Value) override {}
  void CollectMetric(MetricPtr) override {}
  std::optional<DimensionMap> Dimensions() override { return std::nullopt; }
  std::string DumpMetrics() override { return ""; }
  void Finalize() override {}
  bool IsAPIAccessible() override { return true; }
  base::Result<std::string> MarshalJSON() override { return std::string(); }
  base::Status SendMetrics() override { return {}; }
  void SetDimensions(std::optional<DimensionMap>) override {}
};

}  // namespace vytrig::metrics
