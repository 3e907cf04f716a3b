#include "vytrig/device/loaders.h"

#include <sys/stat.h>

#include <cerrno>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/fileio/read_file.h"
#include "base/result/sys_error.h"
#include "vytrig/jsonValidation/error.h"
#include "vytrig/logger/logger.h"
#include "vytrig/validation/validation.h"

namespace vytrig::device {
namespace {

using logger::F;

// stat, then a check that the path is a file, then the whole content.
base::Result<std::string> ReadRegularFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    return base::Fail(base::SysError("stat", path, errno));
  }
  if (S_ISDIR(st.st_mode)) return base::Fail(fmt::format("{} is not a file", path));
  return base::fileio::ReadFile(path);
}

// Whether a pool lists more than the one device the schema allows: the file
// broke the schema and some pool's "devices" has several elements.
bool ListsSeveralDevices(const base::Error& invalid, const std::string& bytes) {
  if (!invalid.Is(jsonValidation::kBreaksSchema)) return false;
  auto doc = nlohmann::json::parse(bytes, nullptr, false);
  if (!doc.is_array()) return false;
  for (const auto& pool : doc) {
    if (!pool.is_object()) continue;
    auto devices = pool.find("devices");
    if (devices != pool.end() && devices->is_array() && devices->size() > 1) return true;
  }
  return false;
}

}  // namespace

base::Result<std::vector<types::DevicePool>> LoadDevicePoolsConfig(const std::string& devicePath,
                                                                   const osdetect::OSDetector& os) {
  auto file = logger::Get("test_manager.log");
  auto def = logger::Default();
  file->Info(fmt::format("Loading device pools from {}", devicePath));
  auto bytes = ReadRegularFile(devicePath);
  if (!bytes) {
    def->Error("Unable to read device pool configuration", {F("filePath", devicePath), F("err", bytes.error())});
    return base::Fail(bytes.error());
  }
  file->Info("Validating device pool...");
  auto doc = validation::ValidateAndParse(validation::Kind::Device, *bytes);
  if (!doc) {
    def->Error("Failed to validate device pool configuration. Check the syntax of the device.json file",
               {F("err", doc.error().What())});
    if (ListsSeveralDevices(doc.error(), *bytes)) {
      def->Error("Multiple devices is currently disabled in this version. Please have only 1 device listed in your "
                 "device.json");
    }
    return base::Fail(doc.error());
  }
  auto pools = types::ParseDevicePools(*doc);
  if (!pools) {
    def->Error("Failed to parse device pool configuration", {F("filePath", devicePath), F("err", pools.error())});
    return base::Fail(pools.error());
  }
  if (auto st = ValidateOSForPcProtocol(*pools, os); !st) return base::Fail(st.error());
  for (auto& p : *pools) {
    p.ConnectivityProtocol = p.Devices.empty() ? "" : p.Devices.front().Conn.Protocol;
    for (auto& d : p.Devices) {
      if (d.Conn.Port == 0) d.Conn.Port = 22;
    }
  }
  file->Info("Device pool(s) successfully loaded.");
  return pools;
}

base::Status ValidateOSForPcProtocol(const std::vector<types::DevicePool>& pools, const osdetect::OSDetector& os) {
  std::string name = os.GetOS();
  if (name == "windows") {
    logger::Get("test_manager.log")->Info("Device pool(s) loaded successfully.");
    return {};
  }
  for (const auto& p : pools) {
    for (const auto& d : p.Devices) {
      if (d.Conn.Protocol == "pc") {
        std::string msg = d.Id + " is using pc protocol which is not supported by " + name;
        logger::Default()->Error(msg);
        return base::Fail(msg);
      }
    }
  }
  return {};
}

base::Result<std::vector<types::GlobalResourceDevice>> LoadGlobalResourcesConfig(const std::string& path) {
  auto file = logger::Get("test_manager.log");
  auto def = logger::Default();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::vector<types::GlobalResourceDevice>{};
  if (S_ISDIR(st.st_mode)) {
    base::Error err(fmt::format("{} is not a file", path));
    def->Error("Unable to read global resources configuration", {F("filePath", path), F("err", err)});
    return base::Fail(err);
  }
  file->Info(fmt::format("Loading global resources from {}", path));
  auto bytes = base::fileio::ReadFile(path);
  if (!bytes) {
    def->Error("Unable to read global resources configuration", {F("filePath", path), F("err", bytes.error())});
    return base::Fail(bytes.error());
  }
  file->Info("Validating global resources...");
  auto doc = validation::ValidateAndParse(validation::Kind::GlobalResource, *bytes);
  if (!doc) {
    def->Error("Failed to validate global resources configuration. Check the syntax of the resource.json file",
               {F("err", doc.error().What())});
    return base::Fail(doc.error());
  }
  auto pools = types::ParseGlobalResourcePools(*doc);
  if (!pools) {
    def->Error("Failed to parse global resources configuration", {F("filePath", path), F("err", pools.error())});
    return base::Fail(pools.error());
  }
  std::vector<types::GlobalResourceDevice> out;
  for (auto& pool : *pools) {
    for (auto& d : pool.Devices) {
      types::GlobalResourceDevice rd;
      rd.Id = d.Id;
      rd.Name = d.Name;
      rd.Conn = d.Conn;
      rd.Features = pool.Features;
      for (auto& f : rd.Features) {
        if (f->JobSlots.load() == 0) f->JobSlots = 1;
        rd.FeaturesMap[f->Name] = f;
      }
      if (rd.Conn.Port == 0) rd.Conn.Port = 22;
      out.push_back(std::move(rd));
    }
  }
  file->Info("Global resources successfully loaded.");
  return out;
}

}  // namespace vytrig::device
