// Connectable devices over their connection tables, and the store that
// holds them.
#include <map>
#include <mutex>
#include <shared_mutex>

#include "vytrig/vytserver/device/connectable/connectable.h"

namespace vytrig::vytserver::device::connectable {

namespace {

base::Error NoConnection(const std::string& connectionId) {
  return base::Error("Vyt does not have an established connection with device for session id " + connectionId);
}

// The connections of one connectable device, one per connection id.
class ConnectionManager {
 public:
  explicit ConnectionManager(std::shared_ptr<ConnectionCreator> creator) : connectionCreator_(std::move(creator)) {}

  // The write lock is held while connecting, so that a request for this
  // device's runner waits until the connection is there.
  base::Status CreateConnection(const std::string& connectionId, const records::Connectivity& connectivity,
                                const std::string& operatingSystem) {
    std::unique_lock lock(rwMutex_);
    if (connectionData_.contains(connectionId)) {
      return base::Fail("a connection already exists for session id " + connectionId);
    }
    auto connection = connectionCreator_->Connect(connectivity, {operatingSystem});
    if (!connection) {
      return base::Fail("establishing connection for session id " + connectionId + " failed with error",
                        connection.error());
    }
    connectionData_.emplace(connectionId, std::move(*connection));
    return {};
  }

  // Disconnects outside the lock: other runs' connections stay reachable.
  base::Status CloseConnection(const std::string& connectionId) {
    std::shared_ptr<Connection> connection;
    {
      std::unique_lock lock(rwMutex_);
      auto it = connectionData_.find(connectionId);
      if (it == connectionData_.end()) return base::Fail(NoConnection(connectionId));
      connection = std::move(it->second);
      connectionData_.erase(it);
    }
    if (auto s = connection->Disconnect(); !s) {
      return base::Fail("disconnecting connection for session id " + connectionId + " failed with error", s.error());
    }
    return {};
  }

  base::Result<std::shared_ptr<RunnerConvertible>> GetConnectionAsRunner(const std::string& connectionId) {
    std::shared_lock lock(rwMutex_);
    auto it = connectionData_.find(connectionId);
    if (it == connectionData_.end()) return base::Fail(NoConnection(connectionId));
    return it->second;
  }

 private:
  std::shared_ptr<ConnectionCreator> connectionCreator_;
  std::shared_mutex rwMutex_;
  std::map<std::string, std::shared_ptr<Connection>> connectionData_;
};

// What every connectable device does with its connection table; a failure
// to connect is wrapped with what the device is ("device with id d1").
template <typename Interface>
class connectableDevice : public Interface {
 public:
  connectableDevice(std::shared_ptr<ConnectionCreator> creator, std::string described)
      : connections_(std::move(creator)), described_(std::move(described)) {}

  base::Status CloseConnection(const std::string& connectionId) override {
    return connections_.CloseConnection(connectionId);
  }
  base::Status CreateConnection(const std::string& connectionId) override {
    auto s = connections_.CreateConnection(connectionId, Connectivity(), OperatingSystem());
    if (!s) return base::Fail("failed to create connection to " + described_, s.error());
    return {};
  }
  base::Result<std::shared_ptr<RunnerConvertible>> GetConnectionAsRunner(const std::string& connectionId) override {
    return connections_.GetConnectionAsRunner(connectionId);
  }

 private:
  virtual const records::Connectivity& Connectivity() const = 0;
  virtual std::string OperatingSystem() const = 0;

  ConnectionManager connections_;
  std::string described_;
};

class device : public connectableDevice<Device> {
 public:
  device(records::Device info, std::shared_ptr<ConnectionCreator> creator)
      : connectableDevice(std::move(creator), "device with id " + info.Id), deviceInfo_(std::move(info)) {}
  records::Device DeviceInfo() const override { return deviceInfo_; }

 private:
  const records::Connectivity& Connectivity() const override { return deviceInfo_.Conn; }
  std::string OperatingSystem() const override { return deviceInfo_.OperatingSystem; }

  records::Device deviceInfo_;
};

class resourceDevice : public connectableDevice<ResourceDevice> {
 public:
  resourceDevice(records::GlobalResourceDevice info, std::shared_ptr<ConnectionCreator> creator)
      : connectableDevice(std::move(creator), "resource with id " + info.Id), resourceDeviceInfo_(std::move(info)) {}
  records::GlobalResourceDevice ResourceDeviceInfo() const override { return resourceDeviceInfo_; }

 private:
  const records::Connectivity& Connectivity() const override { return resourceDeviceInfo_.Conn; }
  // A resource device has no operating system of its own.
  std::string OperatingSystem() const override { return ""; }

  records::GlobalResourceDevice resourceDeviceInfo_;
};

class store : public Store {
 public:
  std::map<std::string, std::shared_ptr<Device>> devices;
  std::map<std::string, std::shared_ptr<ResourceDevice>> resources;

  base::Result<std::shared_ptr<Device>> GetMatchingDevice(const std::string& id) override {
    auto it = devices.find(id);
    if (it == devices.end()) return base::Fail("no device exists with id '" + id + "'");
    return it->second;
  }

  base::Result<std::vector<std::shared_ptr<ResourceDevice>>> GetMatchingResourceDevices(
      const std::vector<std::string>& ids) override {
    std::vector<std::shared_ptr<ResourceDevice>> out;
    for (const auto& id : ids) {
      auto it = resources.find(id);
      if (it == resources.end()) return base::Fail("no resource exists with id '" + id + "'");
      out.push_back(it->second);
    }
    return out;
  }
};

// `kind` is "device" or "resource", as the messages name it.
base::Result<std::shared_ptr<ConnectionCreator>> getCreatorAndValidateConnectivity(
    const ConnectionCreators& creators, const records::Connectivity& connectivity, const std::string& id,
    const char* kind) {
  auto it = creators.find(connectivity.Protocol);
  if (it == creators.end() || !it->second) {
    return base::Fail("unknown connectivity protocol '" + connectivity.Protocol + "' for " + kind + " with id " + id);
  }
  if (auto s = it->second->Validate(connectivity); !s) {
    return base::Fail(std::string("failed to validate device connectivity for ") + kind + " with id " + id,
                      s.error());
  }
  return it->second;
}

}  // namespace

base::Result<std::shared_ptr<Store>> NewStore(const std::vector<records::Device>& devices,
                                              const std::vector<records::GlobalResourceDevice>& resources,
                                              const ConnectionCreators& connectionCreators, logger::LoggerPtr) {
  auto s = std::make_shared<store>();
  for (const auto& d : devices) {
    auto creator = getCreatorAndValidateConnectivity(connectionCreators, d.Conn, d.Id, "device");
    if (!creator) return std::unexpected(creator.error());
    s->devices[d.Id] = std::make_shared<device>(d, *creator);
  }
  for (const auto& r : resources) {
    auto creator = getCreatorAndValidateConnectivity(connectionCreators, r.Conn, r.Id, "resource");
    if (!creator) return std::unexpected(creator.error());
    s->resources[r.Id] = std::make_shared<resourceDevice>(r, *creator);
  }
  return s;
}

}  // namespace vytrig::vytserver::device::connectable
