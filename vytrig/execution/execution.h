// The process's execution record: an id, the timestamp that names the run's
// result folder, and a state kept in the installation's store and refreshed
// by a heartbeat. It guards the installation against a second runner and
// reports earlier runners that crashed or panicked. All methods are
// thread-safe; Start, Stop, grooming and each heartbeat are serialised.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/result/result.h"
#include "vytrig/execution/single_instance.h"
#include "vytrig/metrics/types/metrics.h"
#include "vytrig/persistentDatabase/executionDb/execution_db.h"

namespace vytrig::execution {

inline constexpr const char* kInitialized = "initialized";
inline constexpr const char* kRunning = "running";
inline constexpr const char* kStopped = "stopped";
inline constexpr const char* kPanicked = "panicked";
inline constexpr const char* kCrashReported = "crashReported";
inline constexpr const char* kPanicReported = "panicReported";

class Execution {
 public:
  virtual ~Execution() = default;
  virtual std::string ExecTimestamp() const = 0;
  virtual base::Status GroomExecutionHistory(metrics::MetricClient& metrics) = 0;
  virtual std::string ID() const = 0;
  virtual base::Status Start() = 0;
  // Returns the state the record had before.
  virtual std::string Stop(const std::string& finalState, const std::optional<std::string>& stackTrace) = 0;
};

struct ExecutionOptions {
  std::chrono::milliseconds HeartBeatInterval = std::chrono::seconds(5);
  std::string DbStorageDir = "../internal/db";
  // Folder in which candidate timestamps are checked for existing entries.
  std::string TimestampCheckDir = ".";
};

class ExecutionImpl : public Execution {
 public:
  ExecutionImpl(std::unique_ptr<SingleInstance> single, std::string id, std::string execTimestamp,
                ExecutionOptions options = {});
  ~ExecutionImpl() override;

  std::string ExecTimestamp() const override { return execTimestamp_; }
  // Replaces the timestamp before Start, on the thread that made the record.
  void SetExecTimestamp(std::string ts) { execTimestamp_ = std::move(ts); }
  base::Status GroomExecutionHistory(metrics::MetricClient& metrics) override;
  std::string ID() const override { return id_; }
  base::Status Start() override;
  std::string Stop(const std::string& finalState, const std::optional<std::string>& stackTrace) override;
  std::string State() const;

 private:
  void Heartbeat();
  void StopHeartbeat();

  mutable std::mutex mu_;
  std::string id_;
  std::string execTimestamp_;
  std::string state_ = kInitialized;
  std::unique_ptr<SingleInstance> single_;
  ExecutionOptions options_;
  std::unique_ptr<executiondb::ExecutionDatabase> db_;

  std::mutex tickMu_;
  std::condition_variable tickCv_;
  bool tickStop_ = false;
  std::thread heartbeat_;
};

// The plain timestamp of a local time: YYYYMMDDThhmmss.
std::string PlainTimestamp(std::chrono::system_clock::time_point t);
// The first of T, T-1, T-2, ... with no entry of that name in dir.
std::string UniqueTimestamp(const std::string& plain, const std::string& dir);

// Creates the run's folder <reportPath>/<name> exclusively, its parents as
// needed, where name is the first of T, T-1, T-2, ... that no other run has
// taken, and answers that name. Two runs in the same second never share a
// folder, so neither overwrites the other's logs.
base::Result<std::string> ClaimRunFolder(const std::string& reportPath, const std::string& timestamp);

// A new record for this process: key from the executable's installation,
// unique timestamp, time-based id.
std::shared_ptr<ExecutionImpl> NewExecution(ExecutionOptions options = {});

}  // namespace vytrig::execution
