// Puts a pool's devices behind the scheduler fixture the way the run
// command does: the connectable store over the creators table, its manager
// hooked to the tracker's start and end hooks, and a callback server that
// test cases reach. For tests; set it up before scheduling.
#pragma once

#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "base/result/result.h"
#include "vytrig/scheduler/scheduler_fixture.h"
#include "vytrig/vytserver/device/connectable/filter/filter.h"
#include "vytrig/vytserver/device/creators/creators.h"
#include "vytrig/vytserver/testsupport/fakes.h"
#include "vytrig/vytserver/vyt_server.h"

namespace tests::support::devicerun {

namespace connectable = vytrig::vytserver::device::connectable;

// The start of a test-case script: `call <step> <operation> <json>` posts
// to the callback server ($auth holds the run's secret and unique id) and
// prints "<step> <status> <body>".
inline const std::string kCallPreamble = R"SH(
set -u
base="http://127.0.0.1:${VYT_SERVER_PORT}"
auth="\"secret\":\"${VYT_SECRET}\",\"uniqueId\":\"${VYT_UNIQUE_ID}\""
call() {
  out=$(curl -s -S -X POST --data-binary "$3" -w ' %{http_code}' "$base/$2/v1")
  echo "$1 ${out##* } ${out% *}"
}
)SH";

struct DeviceRun {
  std::shared_ptr<connectable::Store> store;
  std::unique_ptr<vytrig::vytserver::VytServer> server;  // listening
};

// Remakes the fixture's server configuration and scheduler around the
// pool's connectable devices.
inline base::Result<DeviceRun> ConnectPool(vytrig::scheduler::testing::Surroundings& s, const std::string& poolId) {
  auto info = s.devices->GetDeviceAndResourceInfo(poolId);
  if (!info) return std::unexpected(info.error());
  auto store = vytrig::vytserver::device::creators::NewConnectableStore(info->first, info->second, nullptr);
  if (!store) return std::unexpected(store.error());
  auto manager = connectable::NewManager(connectable::filter::NewTestRunFilter(s.tracker), *store, nullptr);
  s.tracker->RegisterTestRunStartHook([manager](const std::string& id) { return manager->ConnectToDevices(id); },
                                      false);
  s.tracker->RegisterTestRunEndHook([manager](const std::string& id) { return manager->DisconnectFromDevices(id); },
                                    true);
  s.network = *vytrig::vytserver::config::NewServerConfig(nullptr, nullptr, s.tracker, manager, nullptr);
  s.sched = vytrig::scheduler::NewScheduler({s.devices, s.exec, s.tasks, s.earlyExit, s.network, s.tracker});
  DeviceRun run{*store, vytrig::vytserver::NewVytServer(
                            s.network, std::make_shared<vytrig::vytserver::testsupport::MemoryResults>())};
  if (!run.server->StartListening(0)) return base::Fail("the callback server did not start");
  return run;
}

// The "<step> <rest>" lines a test case printed, by step, without the
// run's fields the runner adds to each line.
inline std::map<std::string, std::string> Steps(const std::string& output, const std::string& groupId) {
  std::map<std::string, std::string> steps;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    line = line.substr(0, line.rfind(" groupId=" + groupId + " "));
    auto blank = line.find(' ');
    if (blank != std::string::npos) steps[line.substr(0, blank)] = line.substr(blank + 1);
  }
  return steps;
}

}  // namespace tests::support::devicerun
