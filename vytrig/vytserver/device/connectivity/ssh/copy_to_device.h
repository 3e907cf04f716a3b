// Copies a file or folder of this machine to an SSH device: over SFTP for
// a Windows device, otherwise through remote commands ("cat >" per file,
// "mkdir" per folder) with every path quoted for the device's shell.
// Stateless; many copies may run at once on one executor. Internal to
// this package.
#pragma once

#include <string>

#include "base/result/result.h"
#include "vytrig/logger/logger.h"
#include "vytrig/vytserver/device/connectivity/runners.h"
#include "vytrig/vytserver/device/connectivity/ssh/utils/utils.h"

namespace vytrig::vytserver::device::connectivity::ssh {

base::Status CopyToDevice(utils::executor::Executor& exec, const CopyToDeviceRequest& request,
                          const logger::LoggerPtr& logger, const std::string& deviceOS);

}  // namespace vytrig::vytserver::device::connectivity::ssh
