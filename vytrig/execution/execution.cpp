#include "vytrig/execution/execution.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <filesystem>

#include <fmt/format.h>

#include "base/exepath/exepath.h"
#include "base/jsonio/json_writer.h"
#include "base/panic/panic.h"
#include "base/result/sys_error.h"
#include "base/timefmt/timefmt.h"
#include "base/uuid/uuid.h"
#include "vytrig/logger/logger.h"
#include "vytrig/persistentDatabase/dbReadWrite/database.h"

namespace vytrig::execution {
namespace {

int64_t ParseInt(const std::map<std::string, std::string>& fields, const std::string& key) {
  auto it = fields.find(key);
  if (it == fields.end()) return 0;
  try {
    size_t used = 0;
    int64_t v = std::stoll(it->second, &used);
    return used == it->second.size() ? v : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace

std::string PlainTimestamp(std::chrono::system_clock::time_point t) {
  return base::timefmt::FormatLocal(t, "%Y%m%dT%H%M%S");
}

std::string UniqueTimestamp(const std::string& plain, const std::string& dir) {
  std::error_code ec;
  std::string candidate = plain;
  for (int i = 1; std::filesystem::exists(std::filesystem::path(dir) / candidate, ec); ++i) {
    candidate = plain + "-" + std::to_string(i);
  }
  return candidate;
}

base::Result<std::string> ClaimRunFolder(const std::string& reportPath, const std::string& timestamp) {
  std::error_code ec;
  std::filesystem::create_directories(reportPath, ec);
  if (ec) return base::Fail(fmt::format("unable to create {}: {}", reportPath, ec.message()));
  constexpr int kMaxSuffix = 100000;
  std::string candidate = timestamp;
  for (int i = 1; i <= kMaxSuffix; ++i) {
    std::string path = (std::filesystem::path(reportPath) / candidate).string();
    if (::mkdir(path.c_str(), 0777) == 0) return candidate;
    if (errno != EEXIST) return base::Fail("unable to create " + path + ": " + base::ErrnoText(errno));
    candidate = timestamp + "-" + std::to_string(i);
  }
  return base::Fail(fmt::format("unable to find a free run folder for {} in {}", timestamp, reportPath));
}

std::shared_ptr<ExecutionImpl> NewExecution(ExecutionOptions options) {
  auto single = std::make_unique<FileSingleInstance>(SingleInstanceKey(base::exepath::ExecutableFilePath()));
  std::string ts = UniqueTimestamp(PlainTimestamp(std::chrono::system_clock::now()), options.TimestampCheckDir);
  return std::make_shared<ExecutionImpl>(std::move(single), base::uuid::NewV1(), ts, options);
}

ExecutionImpl::ExecutionImpl(std::unique_ptr<SingleInstance> single, std::string id, std::string execTimestamp,
                             ExecutionOptions options)
    : id_(std::move(id)), execTimestamp_(std::move(execTimestamp)), single_(std::move(single)), options_(options) {}

ExecutionImpl::~ExecutionImpl() { StopHeartbeat(); }

std::string ExecutionImpl::State() const {
  std::lock_guard lock(mu_);
  return state_;
}

base::Status ExecutionImpl::Start() {
  std::lock_guard lock(mu_);
  if (state_ != kInitialized) throw base::Panic(std::string("unexpected execution start request"));
  auto log = logger::Default();
  log->Debug(fmt::format("Checking for other process instance with key '{}'", single_->Key()));
  auto locked = single_->TryLock();
  if (!locked) return base::Fail(locked.error());
  if (!*locked) return base::Fail("another instance of VYT is already running - please wait until it finishes and retry");

  auto release = [&](base::Error e) -> base::Status {
    (void)single_->Unlock();
    return base::Fail(std::move(e));
  };
  log->Debug("Initializing internal execStateDatabase");
  auto db = dbreadwrite::NewDatabase(options_.DbStorageDir);
  if (!db) return release(db.error());
  db_ = std::make_unique<executiondb::ExecutionDb>(*db);
  log->Debug("Inserting execution");
  if (auto st = db_->InsertNewExecution(id_, kRunning); !st) return release(st.error());

  if (options_.HeartBeatInterval.count() > 0) {
    heartbeat_ = std::thread([this] { Heartbeat(); });
  }
  state_ = kRunning;
  return {};
}

void ExecutionImpl::Heartbeat() {
  std::unique_lock tick(tickMu_);
  while (!tickCv_.wait_for(tick, options_.HeartBeatInterval, [this] { return tickStop_; })) {
    tick.unlock();
    {
      std::lock_guard lock(mu_);
      if (state_ == kRunning) {
        if (auto st = db_->UpdateExecution(id_, std::nullopt, true); !st) {
          logger::Default()->Error("Failed to apply heartbeat to current execution in execStateDatabase",
                                   {logger::F("error", st.error())});
        }
      }
    }
    tick.lock();
  }
}

void ExecutionImpl::StopHeartbeat() {
  {
    std::lock_guard tick(tickMu_);
    tickStop_ = true;
  }
  tickCv_.notify_all();
  if (heartbeat_.joinable() && heartbeat_.get_id() != std::this_thread::get_id()) heartbeat_.join();
}

std::string ExecutionImpl::Stop(const std::string& finalState, const std::optional<std::string>& stackTrace) {
  std::unique_lock lock(mu_);
  auto log = logger::Default();
  if (state_ != kRunning) {
    log->Warn(fmt::format("Attempted to stop execution while in {} state - ignoring", state_));
    return state_;
  }
  // The heartbeat takes the record's lock; let it finish outside it.
  lock.unlock();
  StopHeartbeat();
  lock.lock();
  if (state_ != kRunning) {
    log->Warn(fmt::format("Attempted to stop execution while in {} state - ignoring", state_));
    return state_;
  }
  log->Debug(fmt::format("Marking current execution as {} in execStateDatabase", finalState));
  executiondb::Fields fields{{"state", finalState}};
  if (stackTrace) fields["stackTrace"] = *stackTrace;
  if (auto st = db_->UpdateExecution(id_, fields, true); !st) {
    log->Error(fmt::format("Failed to mark current execution as {} in execStateDatabase", finalState),
               {logger::F("error", st.error())});
  }
  if (auto st = single_->Unlock(); !st) {
    log->Log(logger::Level::Panic, "Failed to release single process guard", {logger::F("error", st.error())});
  }
  std::string previous = state_;
  state_ = finalState;
  return previous;
}

base::Status ExecutionImpl::GroomExecutionHistory(metrics::MetricClient& client) {
  std::lock_guard lock(mu_);
  if (!db_) return base::Fail("execution record not started");
  struct Target {
    const char* stored;
    const char* target;
    const char* metric;
  };
  const Target targets[] = {{kRunning, kCrashReported, "vyt_crash"}, {kPanicked, kPanicReported, "vyt_panic"}};
  auto log = logger::Default();
  for (const auto& t : targets) {
    auto records = db_->GetExecutionsByState(t.stored);
    if (!records) return base::Fail(records.error());
    for (const auto& [id, fields] : *records) {
      if (id == id_) continue;
      auto lastUpdated = fields.count("lastUpdatedMs") ? fields.at("lastUpdatedMs") : "";
      log->Warn("Detected dangling past execution - marking it as detected",
                {logger::F("executionID", id), logger::F("currentState", t.stored),
                 logger::F("lastUpdatedMs", lastUpdated)});
      nlohmann::ordered_json extra;
      extra["startedMs"] = ParseInt(fields, "startedMs");
      if (auto it = fields.find("stackTrace"); it != fields.end() && !it->second.empty()) {
        extra["stackTrace"] = it->second;
      }
      std::string extraText = base::jsonio::Indented(extra, "\t");
      metrics::DimensionMap dims{
          {metrics::Dim("execution_id", metrics::Kind::String), id},
          {metrics::Dim("executionExtraInfo", metrics::Kind::String), extraText},
          {metrics::Dim("lastUpdatedTimestampUnixMillisecond", metrics::Kind::Int64),
           ParseInt(fields, "lastUpdatedMs")},
      };
      client.CollectMetric(metrics::NewPingMetric(t.metric, dims));
      if (auto st = client.SendMetrics(); !st) {
        return base::Fail(fmt::format("failed to send {} metric ({}) - past execution issues will be reported later",
                                      t.target, st.error().What()));
      }
      if (auto st = db_->UpdateExecution(id, executiondb::Fields{{"state", t.target}}, false); !st) {
        log->Error("Failed to mark execution as reported in execStateDatabase",
                   {logger::F("executionID", id), logger::F("error", st.error()), logger::F("targetState", t.target)});
      }
    }
  }
  return {};
}

}  // namespace vytrig::execution
