// Loading the device file and "resource.json" into their records, with the
// runner's log lines and validation. Stateless; safe from any thread.
#pragma once

#include <string>
#include <vector>

#include "base/result/result.h"
#include "vytrig/device/types/types.h"
#include "vytrig/osdetect/osdetect.h"

namespace vytrig::device {

base::Result<std::vector<types::DevicePool>> LoadDevicePoolsConfig(const std::string& devicePath,
                                                                   const osdetect::OSDetector& os);
base::Status ValidateOSForPcProtocol(const std::vector<types::DevicePool>& pools, const osdetect::OSDetector& os);
// A path that cannot be queried counts as no resource devices.
base::Result<std::vector<types::GlobalResourceDevice>> LoadGlobalResourcesConfig(const std::string& path);

}  // namespace vytrig::device
