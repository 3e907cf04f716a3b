#include "vytrig/device/manager.h"

#include <fmt/format.h>

#include "base/jsonio/json_writer.h"
#include "vytrig/device/loaders.h"
#include "vytrig/logger/logger.h"
#include "vytrig/osdetect/osdetect.h"

namespace vytrig::device {

using logger::F;

DevicePoolManager::DevicePoolManager(types::DevicePool pool) : pool_(std::move(pool)) {
  for (const auto& d : pool_.Devices) PutDevice(d);
}

void DevicePoolManager::PutDevice(const types::Device& device) {
  base::sync::MutexLock lock(mu_);
  if (device.IsRemoved) {
    deviceDict_.erase(device.Id);
    return;
  }
  deviceDict_[device.Id] = device;
  deviceQueue_.Push(device.Id);
}

base::Result<types::Device> DevicePoolManager::GetDevice() {
  while (true) {
    std::string id = deviceQueue_.Pop();
    base::sync::MutexLock lock(mu_);
    auto it = deviceDict_.find(id);
    if (it == deviceDict_.end()) continue;
    if (it->second.IsRemoved) {
      deviceDict_.erase(it);
      continue;
    }
    return it->second;
  }
}

namespace {

bool Fits(const types::GlobalResourceDevice& d, const types::RequiredResource& r) {
  for (const auto& need : r.Features) {
    auto it = d.FeaturesMap.find(need.Name);
    if (it == d.FeaturesMap.end()) return false;
    if (it->second->JobSlots.load() < need.JobSlots.load()) return false;
    if (!need.Version.empty() && it->second->Version != need.Version) return false;
  }
  return true;
}

bool SearchForMatch(size_t reqIndex, const std::vector<types::GlobalResourceDevice>& devices,
                    const std::vector<types::RequiredResource>& required, std::vector<bool>& isSelected,
                    std::vector<types::GlobalResourceDevice>& result) {
  if (reqIndex == required.size()) return true;
  for (size_t i = 0; i < devices.size(); ++i) {
    if (isSelected[i] || !Fits(devices[i], required[reqIndex])) continue;
    isSelected[i] = true;
    result[reqIndex] = devices[i];
    result[reqIndex].Name = required[reqIndex].Name;
    if (SearchForMatch(reqIndex + 1, devices, required, isSelected, result)) return true;
    isSelected[i] = false;
  }
  return false;
}

void AdjustSlots(const std::vector<types::RequiredResource>& required,
                 const types::MatchedGlobalResourceDevices& matched, int sign) {
  for (size_t i = 0; i < matched.Devices.size() && i < required.size(); ++i) {
    for (const auto& f : required[i].Features) {
      auto it = matched.Devices[i].FeaturesMap.find(f.Name);
      if (it == matched.Devices[i].FeaturesMap.end()) continue;
      it->second->JobSlots.fetch_add(sign * f.JobSlots.load());
    }
  }
}

}  // namespace

base::Result<types::MatchedGlobalResourceDevices> MatchGlobalResources(
    const std::vector<types::GlobalResourceDevice>& globalResources,
    const std::vector<types::RequiredResource>& requiredResources) {
  std::vector<bool> isSelected(globalResources.size(), false);
  std::vector<types::GlobalResourceDevice> result(requiredResources.size());
  if (!SearchForMatch(0, globalResources, requiredResources, isSelected, result)) {
    return base::Fail("resources cannot satisfy the requirement");
  }
  return types::MatchedGlobalResourceDevices{std::move(result)};
}

Manager::Manager(std::string configLocation, std::vector<types::DevicePool> pools,
                 std::vector<types::GlobalResourceDevice> globalResources)
    : configLocation_(std::move(configLocation)), globalResources_(std::move(globalResources)) {
  for (auto& p : pools) {
    for (auto& d : p.Devices) d.PoolId = p.Id;
    devicePoolMgrs_[p.Id] = std::make_shared<DevicePoolManager>(p);
  }
  for (const auto& d : globalResources_) {
    for (const auto& f : d.Features) slotCapacity_[f.get()] = f->JobSlots.load();
    for (const auto& [_, f] : d.FeaturesMap) slotCapacity_.emplace(f.get(), f->JobSlots.load());
  }
}

base::Status Manager::CanEverMatchGlobalResources(const std::vector<types::RequiredResource>& required) const {
  std::vector<types::GlobalResourceDevice> full;
  full.reserve(globalResources_.size());
  for (const auto& d : globalResources_) {
    types::GlobalResourceDevice copy;
    copy.Id = d.Id;
    for (const auto& [name, f] : d.FeaturesMap) {
      auto fresh = std::make_shared<types::GlobalResourceFeature>(*f);
      auto cap = slotCapacity_.find(f.get());
      if (cap != slotCapacity_.end()) fresh->JobSlots = cap->second;
      copy.FeaturesMap[name] = fresh;
    }
    full.push_back(std::move(copy));
  }
  auto matched = device::MatchGlobalResources(full, required);
  if (!matched) return base::Fail(matched.error());
  return {};
}

base::Result<std::shared_ptr<DevicePoolManager>> Manager::GetDevicePool(const std::string& poolId) {
  auto it = devicePoolMgrs_.find(poolId);
  if (it == devicePoolMgrs_.end()) {
    return base::Fail(fmt::format("Pool with id '{}' does not exist. Please check pool id in the command.", poolId));
  }
  const auto& pool = it->second->Pool();
  if (pool.Devices.empty()) {
    return base::Fail(fmt::format(
        "no devices are configured in the device pool {}. Please configure at least one device", poolId));
  }
  std::string protocol;
  bool set = false;
  for (const auto& d : pool.Devices) {
    if (!set) {
      if (!d.Conn.Protocol.empty()) {
        protocol = d.Conn.Protocol;
        set = true;
      }
      continue;
    }
    if (d.Conn.Protocol != protocol) {
      return base::Fail(fmt::format(
          "all devices configured in the device pool {} should have the same connectivity protocol", poolId));
    }
  }
  return it->second;
}

std::vector<std::string> Manager::ListDevicePools() const {
  std::vector<std::string> ids;
  for (const auto& [id, _] : devicePoolMgrs_) ids.push_back(id);
  return ids;
}

base::Result<types::Device> Manager::TakeDevice(const std::string& poolId, std::chrono::milliseconds) {
  auto it = devicePoolMgrs_.find(poolId);
  if (it == devicePoolMgrs_.end()) {
    return base::Fail(fmt::format("Pool with id '{}' does not exist. Please check pool id in the command.", poolId));
  }
  return it->second->GetDevice();
}

base::Status Manager::PutDevice(const types::Device& device, const std::string& poolId) {
  auto pool = GetDevicePool(poolId);
  if (!pool) return base::Fail(pool.error());
  (*pool)->PutDevice(device);
  return {};
}

base::Result<std::pair<std::vector<types::Device>, std::vector<types::GlobalResourceDevice>>>
Manager::GetDeviceAndResourceInfo(const std::string& poolId) {
  std::vector<types::Device> devices;
  if (!poolId.empty()) {
    auto pool = GetDevicePool(poolId);
    if (!pool) return base::Fail(pool.error());
    devices = (*pool)->Pool().Devices;
  }
  return std::make_pair(devices, globalResources_);
}

base::Result<std::vector<types::GlobalResourceDevice>> Manager::GetGlobalResourcesById(
    const std::vector<std::string>& ids) {
  std::vector<types::GlobalResourceDevice> out;
  for (const auto& id : ids) {
    auto it = std::find_if(globalResources_.begin(), globalResources_.end(), [&](auto& d) { return d.Id == id; });
    if (it == globalResources_.end()) return base::Fail(fmt::format("there is no global resource with id '{}'", id));
    out.push_back(*it);
  }
  return out;
}

base::Result<types::MatchedGlobalResourceDevices> Manager::MatchGlobalResources(
    const std::vector<types::RequiredResource>& required) {
  return device::MatchGlobalResources(globalResources_, required);
}

void Manager::TakeGlobalResources(const std::vector<types::RequiredResource>& required,
                                  const types::MatchedGlobalResourceDevices& matched) {
  AdjustSlots(required, matched, -1);
}

void Manager::PutGlobalResources(const std::vector<types::RequiredResource>& required,
                                 const types::MatchedGlobalResourceDevices& matched) {
  AdjustSlots(required, matched, +1);
}

base::Result<types::MatchedGlobalResourceDevices> Manager::MatchAndTakeGlobalResources(
    const std::vector<types::RequiredResource>& required) {
  base::sync::MutexLock lock(matchMu_);
  auto matched = MatchGlobalResources(required);
  if (matched) TakeGlobalResources(required, *matched);
  return matched;
}

base::Status Manager::CheckForSuiteSpecificAttributes(const std::string& suiteName, const std::string& poolId) {
  auto def = logger::Default();
  auto pool = GetDevicePool(poolId);
  if (!pool) {
    def->Error(fmt::format("Unable to get the device pool with id {}", poolId), {F("err", pool.error())});
    return base::Fail(pool.error());
  }
  const auto& p = (*pool)->Pool();
  base::jsonio::WriteOptions compact;
  if (suiteName != "Zlk") {
    for (const auto& d : p.Devices) {
      if (d.SecureElement.PublicKeyAsciiHexFilePath.empty() && d.SecureElement.SecureElementSerialNumber.empty()) {
        continue;
      }
      std::string text = fmt::format("\"secureElementConfig\": {}", base::jsonio::Write(types::ToJson(d.SecureElement), compact));
      def->Warn(fmt::format(
          "One or more device attribute(s) designed for use with the Qorin Vytrig for Zelkos Test Suite has been "
          "detected, but the suite you are running is {}. This test suite may or may not use the attribute(s) like "
          "you expect:\n{}",
          suiteName, text));
    }
  }
  if (suiteName != "Qavn") {
    std::vector<std::string> found;
    if (!p.ThornmossLocation.empty()) found.push_back(fmt::format("\"thornmossLocation\": \"{}\"", p.ThornmossLocation));
    if (!p.KernelConfigLocation.empty()) {
      found.push_back(fmt::format("\"kernelConfigLocation\": \"{}\"", p.KernelConfigLocation));
    }
    const auto& h = p.Hsm;
    if (!h.P11Provider.empty() || !h.SlotLabel.empty() || !h.SlotUserPin.empty() || !h.PrivateKeyLabel.empty() ||
        !h.OpenSSLEngine.empty()) {
      found.push_back(fmt::format("\"hsm\": {}", base::jsonio::Write(types::ToJson(h, false), compact)));
    }
    if (!p.ML.DlrModelPath.empty() || p.ML.EnvironmentVariables || p.ML.DeviceResources) {
      found.push_back(fmt::format("\"machineLearning\": {}", base::jsonio::Write(types::ToJson(p.ML), compact)));
    }
    if (!found.empty()) {
      std::string joined;
      for (size_t i = 0; i < found.size(); ++i) joined += (i ? ",\n" : "") + found[i];
      def->Warn(fmt::format(
          "One or more device pool attribute(s) designed for use with the Qorin Vytrig for Thornmoss Test Suite has "
          "been detected, but the suite you are running is {}. This test suite may or may not use the attribute(s) "
          "like you expect:\n{}",
          suiteName, joined));
    }
  }
  return {};
}

base::Result<std::shared_ptr<Manager>> LocalDeviceManagerInstance(const config::Config& conf) {
  osdetect::Detector os;
  std::string devicePath = conf.ConfigFiles ? conf.ConfigFiles->Device : "";
  auto pools = LoadDevicePoolsConfig(devicePath, os);
  if (!pools) return base::Fail(pools.error());
  std::string root = conf.ConfigFiles ? conf.ConfigFiles->Root : "";
  auto resources = LoadGlobalResourcesConfig(root + "/resource.json");
  if (!resources) return base::Fail(resources.error());
  return std::make_shared<Manager>(devicePath, std::move(*pools), std::move(*resources));
}

}  // namespace vytrig::device
