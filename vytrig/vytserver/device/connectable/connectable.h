// Connectable devices: the device under test and the resource devices of
// the run's pool and "resource.json", each holding one live connection per
// connection id (a test run's unique id, or "" for the whole debug run).
// The manager turns a unique id and a device name into a shell or serial
// runner, and connects or disconnects all of a run's devices at once. The
// store, the filters and the manager never change after construction and
// may be used from any thread; each connection table has its own lock.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/result/result.h"
#include "vytrig/device/types/types.h"
#include "vytrig/logger/logger.h"
#include "vytrig/vytserver/device/connectivity/runners.h"

namespace vytrig::vytserver::device::connectable {

namespace records = vytrig::device::types;

class RunnerConvertible {
 public:
  virtual ~RunnerConvertible() = default;
  // Absent when the connection cannot read serial output.
  virtual std::shared_ptr<connectivity::SerialRunner> AsSerialRunner() = 0;
  // Absent when the connection cannot run commands and take copies.
  virtual std::shared_ptr<connectivity::ShellRunner> AsShellRunner() = 0;
};

// One open connection of a transport; its runners stay usable by requests
// that hold them even after Disconnect, which makes them fail instead.
class Connection : public RunnerConvertible {
 public:
  virtual base::Status Disconnect() = 0;
};

// Made once per protocol and shared by every device of that protocol.
class ConnectionCreator {
 public:
  virtual ~ConnectionCreator() = default;
  // `deviceOS` holds exactly one name: the device's operating system, empty
  // for a resource device. May take long.
  virtual base::Result<std::shared_ptr<Connection>> Connect(const records::Connectivity& connectivity,
                                                            const std::vector<std::string>& deviceOS) = 0;
  // Accepts or refuses a record's settings when the store is built.
  virtual base::Status Validate(const records::Connectivity& connectivity) = 0;
};

// Creators by protocol name: "ssh", "docker", "uart", "pc", "no-op".
using ConnectionCreators = std::map<std::string, std::shared_ptr<ConnectionCreator>>;

class Connectable {
 public:
  virtual ~Connectable() = default;
  virtual base::Status CloseConnection(const std::string& connectionId) = 0;
  virtual base::Status CreateConnection(const std::string& connectionId) = 0;
  virtual base::Result<std::shared_ptr<RunnerConvertible>> GetConnectionAsRunner(const std::string& connectionId) = 0;
};

class Device : public Connectable {
 public:
  virtual records::Device DeviceInfo() const = 0;
};

class ResourceDevice : public Connectable {
 public:
  virtual records::GlobalResourceDevice ResourceDeviceInfo() const = 0;
};

class Store {
 public:
  virtual ~Store() = default;
  virtual base::Result<std::shared_ptr<Device>> GetMatchingDevice(const std::string& id) = 0;
  // In the order of the ids.
  virtual base::Result<std::vector<std::shared_ptr<ResourceDevice>>> GetMatchingResourceDevices(
      const std::vector<std::string>& ids) = 0;
};

// Every device and resource device with its protocol's creator, after the
// creator has validated its settings; the first failure ends construction.
// A later record with an id already stored replaces the earlier one.
// Neither the store nor its devices log; `logger` is taken for the run
// command's call and not used.
base::Result<std::shared_ptr<Store>> NewStore(const std::vector<records::Device>& devices,
                                              const std::vector<records::GlobalResourceDevice>& resources,
                                              const ConnectionCreators& connectionCreators,
                                              logger::LoggerPtr logger);

struct ConnectableIds {
  std::string DeviceId;  // empty: the run has no device under test
  std::vector<std::string> ResourceIds;
};

// Which devices a unique id stands for (see the filter package).
class Filter {
 public:
  virtual ~Filter() = default;
  virtual base::Result<ConnectableIds> GetConnectableIds(const std::string& uniqueId) = 0;
  virtual std::string GetConnectionId(const std::string& uniqueId) = 0;
  // The names under which test cases may name the resource device.
  virtual base::Result<std::vector<std::string>> GetNamesForResource(const std::string& uniqueId,
                                                                     const std::string& resourceId) = 0;
};

struct DeviceList {
  std::shared_ptr<Device> DeviceUnderTest;  // null when the run has none
  std::vector<std::shared_ptr<ResourceDevice>> Resources;
};

class Manager {
 public:
  virtual ~Manager() = default;
  // The test-run tracker's start hook (errors passed on).
  virtual base::Status ConnectToDevices(const std::string& uniqueId) = 0;
  // The tracker's end hook (errors suppressed).
  virtual base::Status DisconnectFromDevices(const std::string& uniqueId) = 0;
  virtual base::Result<std::shared_ptr<Device>> GetDUT(const std::string& uniqueId) = 0;
  // An empty device name means the device under test; any other name is
  // looked for among the run's resource devices only.
  virtual base::Result<std::shared_ptr<connectivity::SerialRunner>> GetSerialRunner(const std::string& uniqueId,
                                                                                    const std::string& deviceName) = 0;
  virtual base::Result<std::shared_ptr<connectivity::ShellRunner>> GetShellRunner(const std::string& uniqueId,
                                                                                  const std::string& deviceName) = 0;
  virtual base::Result<DeviceList> ListDevices(const std::string& uniqueId) = 0;
};

struct ManagerOptions {
  // How long connecting or disconnecting may take before the user is told.
  std::chrono::milliseconds WarnAfter{15000};
  // Where that warning goes; absent: the default logger.
  logger::LoggerPtr WarningLogger;
};

// `logger` ("vyt_server.log") absent: the default logger.
std::shared_ptr<Manager> NewManager(std::shared_ptr<Filter> filter, std::shared_ptr<Store> store,
                                    logger::LoggerPtr logger, ManagerOptions options = {});

// Stands in where the runner was set up without connectable devices: every
// call fails with "no devices are set up for this run".
std::shared_ptr<Manager> NewNoDevicesManager();

// One error unchanged; several as "[<text>, <text>, ...]".
base::Status CombineErrors(const std::vector<base::Error>& errors);

}  // namespace vytrig::vytserver::device::connectable
