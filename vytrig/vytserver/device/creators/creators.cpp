#include "vytrig/vytserver/device/creators/creators.h"

#include "vytrig/vytserver/device/connectivity/docker/docker.h"
#include "vytrig/vytserver/device/connectivity/dummy/dummy.h"
#include "vytrig/vytserver/device/connectivity/serial/serial.h"
#include "vytrig/vytserver/device/connectivity/ssh/ssh.h"

namespace vytrig::vytserver::device::creators {

connectable::ConnectionCreators ConnectionCreators() {
  auto dummy = connectivity::dummy::NewConnectionCreator();
  return {
      {"ssh", connectivity::ssh::NewConnectionCreator()},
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
