// What a connection to a device offers the device operations: a shell
// runner (commands and copies, over SSH or a container tool) or a serial
// runner (reading a serial console). Transports implement them; each
// implementation says what it allows from several threads at once.
#pragma once

#include <string>

#include "base/result/result.h"
#include "vytrig/logger/logger.h"
#include "vytrig/vytserver/handlers/copyToDeviceHandler/v1/types/types.h"
#include "vytrig/vytserver/handlers/executeOnDeviceHandler/v1/types/types.h"
#include "vytrig/vytserver/handlers/readFromDeviceHandler/v1/types/types.h"

namespace vytrig::vytserver::device::connectivity {

using CopyToDeviceRequest = handlers::copyToDeviceHandler::v1::types::CopyToDeviceRequest;
using ExecuteOnDeviceRequest = handlers::executeOnDeviceHandler::v1::types::ExecuteOnDeviceRequest;
using ExecuteOnDeviceResponse = handlers::executeOnDeviceHandler::v1::types::ExecuteOnDeviceResponse;
using ReadFromDeviceResponse = handlers::readFromDeviceHandler::v1::types::ReadFromDeviceResponse;

class ShellRunner {
 public:
  virtual ~ShellRunner() = default;
  // `deviceOS` is the operating system of the run's device under test.
  virtual base::Status CopyToDevice(const CopyToDeviceRequest& request, const logger::LoggerPtr& logger,
                                    const std::string& deviceOS) = 0;
  // A command that runs and fails or runs out of time is an answer, not an
  // error: only a failure to run it at all is.
  virtual base::Result<ExecuteOnDeviceResponse> ExecuteOnDevice(const ExecuteOnDeviceRequest& request,
                                                                const logger::LoggerPtr& logger) = 0;
};

class SerialRunner {
 public:
  virtual ~SerialRunner() = default;
  virtual base::Status Close(const logger::LoggerPtr& logger) = 0;
  virtual base::Status Open(const logger::LoggerPtr& logger) = 0;
  virtual base::Result<ReadFromDeviceResponse> Read(const logger::LoggerPtr& logger) = 0;
};

}  // namespace vytrig::vytserver::device::connectivity
