// The connectable manager: devices of a unique id, their runners, and the
// fan-out that connects or disconnects all of them at once.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "vytrig/vytserver/device/connectable/connectable.h"

namespace vytrig::vytserver::device::connectable {

base::Status CombineErrors(const std::vector<base::Error>& errors) {
  if (errors.empty()) return {};
  if (errors.size() == 1) return base::Fail(errors.front());
  std::string text = "[";
  for (std::size_t i = 0; i < errors.size(); ++i) {
    if (i > 0) text += ", ";
    text += errors[i].What();
  }
  return base::Fail(text + "]");
}

namespace {

const char* const kNoDUT =
    "no DUT is allocated for this test case. If you are the test suite writer, please make sure that requireDUT is "
    "set to true in the test.json. If this is a debug session run, make sure you specified a pool id and any global "
    "resource ids the test needs.";

// The texts of one long action.
struct LongAction {
  const char* description;
  const char* warning;
  const char* errorFormat;  // the context the combined error is wrapped in
  base::Status (Connectable::*action)(const std::string&);
};

const LongAction kConnect = {
    "Connecting to devices...",
    "It's taking a while to connect to your device(s). Vyt will keep trying, but if you see a failure, please make "
    "sure your device(s) are reachable.",
    "failed to connect to devices", &Connectable::CreateConnection};
const LongAction kDisconnect = {
    "Disconnecting from devices",
    "It's taking a while to disconnect from your device(s). Vyt will keep trying, but if you see a failure, please "
    "make sure your device(s) are reachable.",
    "failed to disconnect from devices", &Connectable::CloseConnection};

// Logs the warning once when the action is still running after `after`.
class Watcher {
 public:
  Watcher(std::chrono::milliseconds after, logger::LoggerPtr logger, const char* warning)
      : thread_([this, after, logger = std::move(logger), warning] {
          std::unique_lock lock(mu_);
          if (!cv_.wait_for(lock, after, [this] { return done_; })) logger->Warn(warning);
        }) {}
  ~Watcher() {
    {
      std::lock_guard lock(mu_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

class manager : public Manager {
 public:
  manager(std::shared_ptr<Filter> filter, std::shared_ptr<Store> store, logger::LoggerPtr logger,
          ManagerOptions options)
      : filter_(std::move(filter)), store_(std::move(store)), logger_(std::move(logger)), options_(options) {
    if (!logger_) logger_ = logger::Default();
    if (!options_.WarningLogger) options_.WarningLogger = logger::Default();
  }

  base::Status ConnectToDevices(const std::string& uniqueId) override {
    return performPotentiallyLongAction(uniqueId, kConnect);
  }

  base::Status DisconnectFromDevices(const std::string& uniqueId) override {
    return performPotentiallyLongAction(uniqueId, kDisconnect);
  }

  base::Result<std::shared_ptr<Device>> GetDUT(const std::string& uniqueId) override {
    auto list = ListDevices(uniqueId);
    if (!list) return std::unexpected(list.error());
    if (!list->DeviceUnderTest) return base::Fail(kNoDUT);
    return list->DeviceUnderTest;
  }

  base::Result<std::shared_ptr<connectivity::SerialRunner>> GetSerialRunner(const std::string& uniqueId,
                                                                            const std::string& deviceName) override {
    return runnerOf(uniqueId, deviceName, &RunnerConvertible::AsSerialRunner, "serial", "Serial");
  }

  base::Result<std::shared_ptr<connectivity::ShellRunner>> GetShellRunner(const std::string& uniqueId,
                                                                          const std::string& deviceName) override {
    return runnerOf(uniqueId, deviceName, &RunnerConvertible::AsShellRunner, "shell", "SSH or Docker");
  }

  base::Result<DeviceList> ListDevices(const std::string& uniqueId) override {
    auto ids = filter_->GetConnectableIds(uniqueId);
    if (!ids) return base::Fail("failed to list devices", ids.error());
    DeviceList list;
    if (!ids->DeviceId.empty()) {
      auto d = store_->GetMatchingDevice(ids->DeviceId);
      if (!d) return base::Fail("failed to get device", d.error());
      list.DeviceUnderTest = std::move(*d);
    }
    auto resources = store_->GetMatchingResourceDevices(ids->ResourceIds);
    if (!resources) return base::Fail("failed to get resources", resources.error());
    list.Resources = std::move(*resources);
    return list;
  }

 private:
  static std::string Described(const std::string& deviceName) {
    return deviceName.empty() ? "the device under test" : "the device with name " + deviceName;
  }

  base::Result<std::shared_ptr<Connectable>> getDevice(const std::string& uniqueId, const std::string& deviceName) {
    auto list = ListDevices(uniqueId);
    if (!list) return std::unexpected(list.error());
    if (deviceName.empty()) {
      if (!list->DeviceUnderTest) return base::Fail(kNoDUT);
      return std::shared_ptr<Connectable>(list->DeviceUnderTest);
    }
    // Names reach resource devices only: the device under test is never
    // matched by its name.
    std::vector<base::Error> failures;
    for (const auto& r : list->Resources) {
      const std::string id = r->ResourceDeviceInfo().Id;
      auto names = filter_->GetNamesForResource(uniqueId, id);
      if (!names) {
        base::Error e = base::Error::Wrap("couldn't get names for resource with id " + id, names.error());
        logger_->Warn(e.What());
        failures.push_back(std::move(e));
        continue;
      }
      for (const auto& n : *names) {
        if (n == deviceName) return std::shared_ptr<Connectable>(r);
      }
    }
    std::string text = "no device or resource found has name '" + deviceName + "'";
    if (!failures.empty()) {
      text += ". Additionally, there were errors getting device names: " + CombineErrors(failures).error().What();
    }
    return base::Fail(text);
  }

  // The device's connection as the kind of runner `as` asks for; `access`
  // and `over` name that kind in the messages.
  template <typename Runner>
  base::Result<std::shared_ptr<Runner>> runnerOf(const std::string& uniqueId, const std::string& deviceName,
                                                 std::shared_ptr<Runner> (RunnerConvertible::*as)(),
                                                 const std::string& access, const std::string& over) {
    const std::string context = "couldn't get " + access + " access to device";
    auto runner = getRunner(uniqueId, deviceName);
    if (!runner) return base::Fail(context + ": couldn't get connection", runner.error());
    auto converted = ((**runner).*as)();
    if (!converted) return base::Fail(context + ": " + Described(deviceName) + " isn't connected over " + over);
    return converted;
  }

  base::Result<std::shared_ptr<RunnerConvertible>> getRunner(const std::string& uniqueId,
                                                             const std::string& deviceName) {
    auto device = getDevice(uniqueId, deviceName);
    if (!device) return base::Fail("couldn't get device", device.error());
    return (*device)->GetConnectionAsRunner(filter_->GetConnectionId(uniqueId));
  }

  base::Status performPotentiallyLongAction(const std::string& uniqueId, const LongAction& a) {
    logger_->Info(a.description);
    Watcher watcher(options_.WarnAfter, options_.WarningLogger, a.warning);
    auto s = runActionOnAllConnectables(uniqueId, a.action);
    if (!s) return base::Fail(a.errorFormat, s.error());
    return {};
  }

  base::Status runActionOnAllConnectables(const std::string& uniqueId,
                                          base::Status (Connectable::*action)(const std::string&)) {
    const std::string connectionId = filter_->GetConnectionId(uniqueId);
    auto list = ListDevices(uniqueId);
    if (!list) return base::Fail("failed to list devices", list.error());

    std::vector<std::shared_ptr<Connectable>> connectables;
    if (list->DeviceUnderTest) connectables.push_back(list->DeviceUnderTest);
    for (const auto& r : list->Resources) connectables.push_back(r);

    // Errors in the order the workers finish.
    std::mutex mu;
    std::vector<base::Error> errors;
    std::vector<std::thread> workers;
    workers.reserve(connectables.size());
    for (const auto& c : connectables) {
      workers.emplace_back([&, c] {
        auto s = ((*c).*action)(connectionId);
        if (s) return;
        std::lock_guard lock(mu);
        errors.push_back(s.error());
      });
    }
    for (auto& w : workers) w.join();
    return CombineErrors(errors);
  }

  std::shared_ptr<Filter> filter_;
  std::shared_ptr<Store> store_;
  logger::LoggerPtr logger_;
  ManagerOptions options_;
};

class noDevicesManager : public Manager {
 public:
  base::Status ConnectToDevices(const std::string&) override { return base::Fail(kNone); }
  base::Status DisconnectFromDevices(const std::string&) override { return base::Fail(kNone); }
  base::Result<std::shared_ptr<Device>> GetDUT(const std::string&) override { return base::Fail(kNone); }
  base::Result<std::shared_ptr<connectivity::SerialRunner>> GetSerialRunner(const std::string&,
                                                                            const std::string&) override {
    return base::Fail(kNone);
  }
  base::Result<std::shared_ptr<connectivity::ShellRunner>> GetShellRunner(const std::string&,
                                                                          const std::string&) override {
    return base::Fail(kNone);
  }
  base::Result<DeviceList> ListDevices(const std::string&) override { return base::Fail(kNone); }

 private:
  static constexpr const char* kNone = "no devices are set up for this run";
};

}  // namespace

std::shared_ptr<Manager> NewNoDevicesManager() { return std::make_shared<noDevicesManager>(); }

std::shared_ptr<Manager> NewManager(std::shared_ptr<Filter> filter, std::shared_ptr<Store> store,
                                    logger::LoggerPtr logger, ManagerOptions options) {
  return std::make_shared<manager>(std::move(filter), std::move(store), std::move(logger), std::move(options));
}

}  // namespace vytrig::vytserver::device::connectable
