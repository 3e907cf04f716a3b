#include "vytrig/service/service_manager.h"

namespace vytrig::service {

base::Result<std::shared_ptr<device::Manager>> ServiceManager::DeviceManagerInstance() {
  std::lock_guard lock(lock_);
  if (!deviceManager_) {
    config::Config copy = *conf_;
    auto m = device::LocalDeviceManagerInstance(copy);
    if (!m) return base::Fail(m.error());
    deviceManager_ = *m;
  }
  return deviceManager_;
}

}  // namespace vytrig::service
