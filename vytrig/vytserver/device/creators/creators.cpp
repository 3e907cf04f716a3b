#include "vytrig/vytserver/device/creators/creators.h"

#include "vytrig/vytserver/device/connectivity/docker/docker.h"
#include "vytrig/vytserver/device/connectivity/dummy/dummy.h"
#include "vytrig/vytserver/device/connectivity/serial/serial.h"

namespace vytrig::vytserver::device::creators {

namespace {

constexpr const char* kNoSsh = "SSH connections are not available in this build of Vyt";

class unavailableSshCreator : public connectable::ConnectionCreator {
 public:
  base::Result<std::shared_ptr<connectable::Connection>> Connect(const vytrig::device::types::Connectivity&,
                                                                 const std::vector<std::string>&) override {
    return base::Fail(kNoSsh);
  }
  base::Status Validate(const vytrig::device::types::Connectivity&) override { return base::Fail(kNoSsh); }
};

}  // namespace

connectable::ConnectionCreators ConnectionCreators() {
  auto dummy = connectivity::dummy::NewConnectionCreator();
  return {
      {"ssh", std::make_shared<unavailableSshCreator>()},
      {"docker", connectivity::docker::NewConnectionCreator()},
      {"uart", connectivity::serial::NewConnectionCreator()},
      {"pc", dummy},
      {"no-op", dummy},
  };
}

base::Result<std::shared_ptr<connectable::Store>> NewConnectableStore(
    const std::vector<vytrig::device::types::Device>& devices,
    const std::vector<vytrig::device::types::GlobalResourceDevice>& resources, logger::LoggerPtr logger) {
  return connectable::NewStore(devices, resources, ConnectionCreators(), std::move(logger));
}

}  // namespace vytrig::vytserver::device::creators
