// Test and benchmark surroundings of the scheduler: in-memory device pools
// and resource devices, a real executor over a temporary report folder, a
// real tracker and task manager, and suites whose test cases are small
// shell scripts. Not part of the library; one fixture per test.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/temp_dir.h"
#include "vytrig/logger/logger.h"
#include "vytrig/scheduler/scheduler.h"
#include "vytrig/vytserver/config/server_config.h"

namespace vytrig::scheduler::testing {

class RecordingEarlyExit : public EarlyExitManager {
 public:
  explicit RecordingEarlyExit(std::shared_ptr<vytserver::testRunTracker::TestRunTracker> tracker)
      : tracker_(std::move(tracker)) {}
  void CleanUpAndExit(const std::string& reason, const std::string& message) override {
    std::lock_guard lock(mu_);
    calls.push_back(reason + "|" + message);
    tracker_->SetShouldAllTestRunsStop();
  }
  std::vector<std::string> Calls() {
    std::lock_guard lock(mu_);
    return calls;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> calls;
  std::shared_ptr<vytserver::testRunTracker::TestRunTracker> tracker_;
};

struct Surroundings {
  base::testing::TempDir dir;
  config::ConfigPtr conf = std::make_shared<config::Config>();
  std::shared_ptr<device::Manager> devices;
  std::shared_ptr<vytserver::testRunTracker::TestRunTracker> tracker;
  task::TaskManagerPtr tasks = task::NewTaskManager();
  executor::ExecutorPtr exec;
  std::shared_ptr<RecordingEarlyExit> earlyExit;
  std::shared_ptr<vytserver::config::ServerConfig> network;
  SchedulerPtr sched;

  // pools: id -> device count; device ids are "<pool>-d<i>".
  Surroundings(const std::vector<std::pair<std::string, int>>& pools,
               std::vector<device::types::GlobalResourceDevice> resources = {},
               SchedulerOptions options = {}) {
    conf->ReportPath = dir / "results";
    conf->TimeoutMultiplier = 1;
    std::vector<device::types::DevicePool> ps;
    for (const auto& [id, n] : pools) {
      device::types::DevicePool p;
      p.Id = id;
      for (int i = 0; i < n; ++i) {
        device::types::Device d;
        d.Id = id + "-d" + std::to_string(i);
        d.Conn.Protocol = "no-op";
        p.Devices.push_back(d);
      }
      ps.push_back(p);
    }
    devices = std::make_shared<device::Manager>("", ps, std::move(resources));
    tracker = vytserver::testRunTracker::NewTestRunTracker(logger::Default());
    earlyExit = std::make_shared<RecordingEarlyExit>(tracker);
    network = *vytserver::config::NewServerConfig(nullptr, nullptr, tracker, nullptr, nullptr);
    executor::ExecutorOptions eo;
    eo.LoadConfig = [c = conf]() -> base::Result<config::ConfigPtr> { return c; };
    eo.ReaderGrace = std::chrono::milliseconds(300);
    exec = executor::NewExecutor(nullptr, eo);
    sched = NewScheduler({devices, exec, tasks, earlyExit, network, tracker}, options);
  }

  std::shared_ptr<const device::types::DevicePool> Pool(const std::string& id) {
    return std::make_shared<device::types::DevicePool>((*devices->GetDevicePool(id))->Pool());
  }

  // A script shared by test cases; returns its folder.
  std::string Script(const std::string& name, const std::string& body) {
    std::string path = dir.Write("scripts/" + name + "/run.sh", "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return dir / ("scripts/" + name);
  }

  static suite::types::TestCasePtr Case(const std::string& id, const std::string& scriptDir,
                                        std::vector<std::string> args = {}, int64_t timeoutMs = 60000) {
    auto tc = std::make_shared<suite::types::TestCase>();
    tc->Id = id;
    tc->DirPath = scriptDir;
    tc->Execution.Timeout = timeoutMs;
    tc->Execution.Linux = {"./run.sh", std::move(args)};
    return tc;
  }

  // A one-group suite; unique ids "<group>_<case>".
  static suite::types::SuitePtr Suite(const std::string& groupId, std::vector<suite::types::TestCasePtr> cases,
                                      const std::string& suiteId = "suiteX") {
    auto s = std::make_shared<suite::types::Suite>();
    s->Id = suiteId;
    s->Version = "1.0.0";
    auto g = std::make_shared<suite::types::TestGroup>();
    g->Id = groupId;
    for (auto& c : cases) {
      c->GroupId = groupId;
      c->UniqueId = groupId + "_" + c->Id;
    }
    g->TestCases = std::move(cases);
    s->Groups.push_back(g);
    return s;
  }

  std::shared_ptr<task::StartSuiteTask> Task(const std::string& poolId, suite::types::SuitePtr suite,
                                             bool stopOnFirstFailure = false, std::vector<std::string> skip = {}) {
    auto t = task::NewStartSuiteTask("exec-1", "ts-1", Pool(poolId), std::move(suite),
                                     std::make_shared<nlohmann::json>(), *conf, stopOnFirstFailure, {},
                                     std::move(skip));
    tasks->PutTask(t);
    return t;
  }
};

}  // namespace vytrig::scheduler::testing
