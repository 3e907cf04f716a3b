#include "vytrig/vytserver/handlers/copyToDeviceHandler/v1/handler.h"

#include <sys/stat.h>

#include "base/fileio/file_mode.h"

namespace vytrig::vytserver::handlers::copyToDeviceHandler::v1 {

namespace httprest = vytrig::common::httprest;

base::Status Handler::Validate(Session& s, types::CopyToDeviceRequest& r) {
  if (r.SourcePath.empty() || r.SourcePath.front() != '/') {
    return base::Fail("source path '" + r.SourcePath + "' is not an absolute path");
  }
  if (r.TargetPath.empty()) return base::Fail("request target path cannot be empty");
  struct stat st {};
  if (::stat(r.SourcePath.c_str(), &st) != 0) return base::Fail("source path '" + r.SourcePath + "' does not exist");
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
    return base::Fail("mode " + base::fileio::FileModeText(st.st_mode) + " not supported for file path '" +
                      r.SourcePath + "'");
  }
  auto runner = ConnectableManager().GetShellRunner(r.UniqueId, r.DeviceName);
  if (!runner) return std::unexpected(runner.error());
  s.deviceRunner = std::move(*runner);
  return {};
}

httprest::ProcessResult Handler::Process(Session& s, types::CopyToDeviceRequest& r) {
  // The copy follows the device under test's operating system, also for a
  // resource device. A run without a device under test copies as to any
  // system that is not Windows rather than refuse a copy it can make.
  auto devices = ConnectableManager().ListDevices(r.UniqueId);
  if (!devices) return {nullptr, devices.error()};
  std::string deviceOS;
  if (devices->DeviceUnderTest) deviceOS = devices->DeviceUnderTest->DeviceInfo().OperatingSystem;
  if (auto copied = s.deviceRunner->CopyToDevice(r, ServerConfig()->FileLogger(), deviceOS); !copied) {
    return {nullptr, copied.error()};
  }
  auto res = std::make_unique<types::CopyToDeviceResponseWrapper>();
  res->Data = types::CopyToDeviceResponse{};
  return {std::move(res), std::nullopt};
}

}  // namespace vytrig::vytserver::handlers::copyToDeviceHandler::v1
