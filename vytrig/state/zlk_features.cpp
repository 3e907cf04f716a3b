// The Zlk suite's device checks: the eight feature names, their values, the
// OTA data-plane protocol, the PKCS11 and key-provisioning pair, and the
// secure-element files of devices that generate their keys on board.
#include <fmt/format.h>

#include "vytrig/state/device_features.h"

namespace vytrig::state {
namespace {

using device::types::DevicePoolFeature;

constexpr const char* kZlkFeatures[] = {"Cellular", "WIFI", "OTA", "BLE", "TLS", "TCP/IP", "PKCS11", "KeyProvisioning"};

std::string ZlkFeatureList() { return fmt::format("[{}]", fmt::join(kZlkFeatures, ", ")); }

void Error(workflow::EventBus& bus, std::string message) { workflow::PublishLog(bus, "ERROR", std::move(message)); }

// The test of one feature by its name; false after publishing the problem.
bool validateZlkFeatureValue(const DevicePoolFeature& f, workflow::EventBus& bus) {
  const std::string& name = f.Name;
  if (name == "TLS" || name == "WIFI" || name == "BLE" || name == "Cellular" || name == "OTA") {
    if (validateFeatureValuesOfYesOrNo(f)) return true;
    Error(bus, fmt::format("Invalid value '{}' for feature '{}'. Please provide one of the following values in "
                           "device.json: [{}, {}]",
                           f.Value, name, "yes", "no"));
    return false;
  }
  if (name == "TCP/IP") {
    const std::string value = ToLower(f.Value);
    if (value == "on-chip" || value == "offloaded" || value == "no") return true;
    Error(bus, fmt::format("Invalid value '{}' for feature '{}'. Please provide one of the following values in "
                           "device.json: [{}, {}, {}]",
                           f.Value, name, "on-chip", "offloaded", "no"));
    return false;
  }
  if (name == "PKCS11") {
    if (validateFeatureValuesOfEcOrRSAorBoth(f)) return true;
    Error(bus, fmt::format("Invalid value '{}' for feature '{}'. Please provide one of the following values in "
                           "device.json: [{}, {}, {}, {}]",
                           f.Value, name, "ecc", "rsa", "both", "no"));
    return false;
  }
  if (name == "KeyProvisioning") {
    if (validateSecureElementValuesOfImportOrOnboardOrNo(f)) return true;
    Error(bus, fmt::format("Invalid option '{}' for feature '{}'. Please provide one of the following values in "
                           "device.json: [{}, {}, {}, {}]",
                           f.Value, name, "import", "onboard", "both", "no"));
    return false;
  }
  Error(bus, fmt::format("Invalid feature '{}' provided. Please remove invalid one and provide following features in "
                         "device.json: ",
                         name) +
                 ZlkFeatureList());
  return false;
}

bool validateOtaDataPlane(const DevicePoolFeature& ota, workflow::EventBus& bus) {
  const device::types::DevicePoolFeatureConfig* config = nullptr;
  for (const auto& c : ota.Configs) {
    if (c.Name == "OTADataPlaneProtocol") {
      config = &c;
      break;
    }
  }
  if (!config) {
    Error(bus, fmt::format("Config for feature '{}' is missing. Please provide one of the following values for '{}' "
                           "in device.json: [{}, {}]",
                           ota.Name, "OTADataPlaneProtocol", "http", "mqtt"));
    return false;
  }
  const std::string value = ToLower(config->Value);
  if (value == "http" || value == "mqtt") return true;
  Error(bus, fmt::format("Invalid value '{}' for feature config '{}'. Please provide one of the following values for "
                         "'{}' in device.json: [{}, {}]",
                         config->Value, config->Name, "OTADataPlaneProtocol", "http", "mqtt"));
  return false;
}

// A secure-element file a device names, and how it is tested.
struct SecureElementFile {
  const std::string& path;
  const char* key;
  const char* pathWhat;
  const char* contentWhat;
  base::Status (*check)(const std::string&);
};

// Every device of a pool that generates its keys on board must name its
// public key or certificate file, and what it names must hold one.
bool validateOnboardDevices(const device::types::DevicePool& pool, workflow::EventBus& bus) {
  bool valid = true;
  for (const auto& d : pool.Devices) {
    const auto& se = d.SecureElement;
    if (se.PublicKeyAsciiHexFilePath.empty() && se.PublicDeviceCertificateFilePath.empty()) {
      Error(bus,
            "Please provide a value for either [publicKeyAsciiHexFilePath, publicDeviceCertificateFilePath] in "
            "secureElementConfig in device.json if the device only supports onboard key generation");
      valid = false;
    }
    const SecureElementFile files[] = {
        {se.PublicKeyAsciiHexFilePath, "publicKeyAsciiHexFilePath", "public key file", "public key ascii hex file",
         isSizeCorrectForRawECDSA256PublicKeyAsciiHex},
        {se.PublicDeviceCertificateFilePath, "publicDeviceCertificateFilePath", "device certificate file",
         "device certificate file", isDeviceCertValid},
    };
    for (const auto& file : files) {
      if (file.path.empty()) continue;
      if (!isFileAndNotDir(file.path)) {
        Error(bus, fmt::format("Invalid '{}' in secureElementConfig provided for device '{}'. Please provide the "
                               "absolute path of {} in device.json if the device only supports onboard key "
                               "generation.",
                               file.key, d.Id, file.pathWhat));
        valid = false;
      } else if (auto st = file.check(file.path); !st) {
        Error(bus, fmt::format("Invalid {} {} provided for device {} with error: {}", file.contentWhat, file.path, d.Id,
                               st.error().What()));
        valid = false;
      }
    }
    if (const auto& flag = se.PreProvisionedConfigFlag; !flag.empty()) {
      const std::string value = ToLower(flag);
      if (value != "yes" && value != "no") {
        Error(bus, fmt::format("Invalid 'preProvisioned' in secureElementConfig provided for device '{}'. Please "
                               "provide one of the following values in device.json: [{}, {}]",
                               d.Id, "yes", "no"));
        valid = false;
      }
    }
  }
  return valid;
}

}  // namespace

bool validateZlkFeatures(const FeatureMap& features, const device::types::DevicePool& pool, workflow::EventBus& bus) {
  if (features.size() < std::size(kZlkFeatures)) {
    Error(bus, "Please provide all following features in device configuration: " + ZlkFeatureList());
    return false;
  }
  bool valid = true;
  const bool corvel = !pool.Devices.empty() && pool.Devices.front().Conn.Protocol == "pc";
  const std::string* pkcs11 = nullptr;
  const std::string* keyProvisioning = nullptr;
  for (const auto& [name, f] : features) {
    if (corvel && name == "WIFI" && ToLower(f->Value) == "yes") {
      Error(bus, fmt::format("WiFi is not supported by Corvel. Please change Wifi feature value to '{}' in device.json "
                             "and run Vyt again",
                             "no"));
      valid = false;
    }
    if (corvel && name == "BLE" && ToLower(f->Value) == "yes") {
      Error(bus, fmt::format("BLE is not supported by Corvel. Please change BLE feature value to '{}' in device.json "
                             "and run Vyt again",
                             "no"));
      valid = false;
    }
    if (!validateZlkFeatureValue(*f, bus)) {
      valid = false;
      continue;
    }
    if (name == "OTA" && ToLower(f->Value) == "yes") {
      valid = validateOtaDataPlane(*f, bus) && valid;
    } else if (name == "KeyProvisioning") {
      keyProvisioning = &f->Value;
      // Only the value written in lower case starts the file checks.
      if (f->Value == "onboard") valid = validateOnboardDevices(pool, bus) && valid;
    } else if (name == "PKCS11") {
      pkcs11 = &f->Value;
    }
  }
  if (pkcs11 && keyProvisioning) {
    const std::string p = ToLower(*pkcs11);
    const std::string k = ToLower(*keyProvisioning);
    if ((p == "both" && k == "onboard") || k == "no") {
      Error(bus, fmt::format("Invalid configuration [{}, {}] provided. Please provide one of the following "
                             "combinations for {} feature and {} feature: [{}, {}], [{}, {}], [{}, {}]",
                             *pkcs11, *keyProvisioning, "PKCS11", "KeyProvisioning", "both", "import", "ecc", "import",
                             "ecc", "onboard"));
      valid = false;
    }
  }
  return valid;
}

}  // namespace vytrig::state
