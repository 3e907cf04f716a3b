// The runner's one owner of device pools and resource devices. Devices of a
// pool are handed out one run at a time through a blocking FIFO queue per
// pool; resource devices are matched to a test case's required resources
// and their job slots counted. The pool table and resource list are fixed
// after construction; every operation is safe from any thread.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/queue/blocking_queue.h"
#include "base/result/result.h"
#include "base/sync/mutex.h"
#include "vytrig/config/config.h"
#include "vytrig/device/types/types.h"

namespace vytrig::device {

class DevicePoolManager {
 public:
  explicit DevicePoolManager(types::DevicePool pool);
  // Waits until a device of the pool is free.
  base::Result<types::Device> GetDevice();
  const types::DevicePool& Pool() const { return pool_; }
  // The record itself, for the suite states that normalise it before any
  // test run reads it; not guarded.
  types::DevicePool& Pool() { return pool_; }
  // A device flagged as removed leaves the pool instead of being queued.
  void PutDevice(const types::Device& device) EXCLUDES(mu_);

 private:
  types::DevicePool pool_;
  base::sync::Mutex mu_;
  std::map<std::string, types::Device> deviceDict_ GUARDED_BY(mu_);
  base::BlockingQueue<std::string> deviceQueue_;
};

// The depth-first search over resource devices in load order; no device
// serves two requirements. Reads the slot counters, changes nothing.
base::Result<types::MatchedGlobalResourceDevices> MatchGlobalResources(
    const std::vector<types::GlobalResourceDevice>& globalResources,
    const std::vector<types::RequiredResource>& requiredResources);

class Manager {
 public:
  Manager(std::string configLocation, std::vector<types::DevicePool> pools,
          std::vector<types::GlobalResourceDevice> globalResources);

  base::Status CheckForSuiteSpecificAttributes(const std::string& suiteName, const std::string& poolId);
  base::Result<std::pair<std::vector<types::Device>, std::vector<types::GlobalResourceDevice>>>
  GetDeviceAndResourceInfo(const std::string& poolId);
  base::Result<std::shared_ptr<DevicePoolManager>> GetDevicePool(const std::string& poolId);
  base::Result<std::vector<types::GlobalResourceDevice>> GetGlobalResourcesById(const std::vector<std::string>& ids);
  std::vector<std::string> ListDevicePools() const;
  base::Result<types::MatchedGlobalResourceDevices> MatchGlobalResources(
      const std::vector<types::RequiredResource>& required);
  base::Status PutDevice(const types::Device& device, const std::string& poolId);
  void PutGlobalResources(const std::vector<types::RequiredResource>& required,
                          const types::MatchedGlobalResourceDevices& matched);
  // The time-out is not used: the call waits until a device is free.
  base::Result<types::Device> TakeDevice(const std::string& poolId, std::chrono::milliseconds timeout);
  void TakeGlobalResources(const std::vector<types::RequiredResource>& required,
                           const types::MatchedGlobalResourceDevices& matched);
  // Match and take under one lock, so that two runs never count the same
  // free slots.
  base::Result<types::MatchedGlobalResourceDevices> MatchAndTakeGlobalResources(
      const std::vector<types::RequiredResource>& required) EXCLUDES(matchMu_);
  // Matches as if every job slot were free: a failure here means the
  // requirement can never be met, however long a run waits.
  base::Status CanEverMatchGlobalResources(const std::vector<types::RequiredResource>& required) const;

 private:
  std::string configLocation_;
  std::map<std::string, std::shared_ptr<DevicePoolManager>> devicePoolMgrs_;
  std::vector<types::GlobalResourceDevice> globalResources_;
  // Job slots of every resource feature as loaded, before any run took some.
  std::map<const types::GlobalResourceFeature*, int64_t> slotCapacity_;
  // Makes a match and its taking one step; the slot counters themselves are atomic.
  base::sync::Mutex matchMu_;
};

// Loads the device file and <root>/resource.json of the configuration.
base::Result<std::shared_ptr<Manager>> LocalDeviceManagerInstance(const config::Config& conf);

}  // namespace vytrig::device
