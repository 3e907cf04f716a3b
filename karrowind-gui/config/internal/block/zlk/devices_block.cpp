#include <map>

#include "karrowind-gui/config/internal/block/internal/validate.h"
#include "karrowind-gui/config/internal/block/zlk/zlk_blocks.h"

namespace karrowind::config::block::zlk {

namespace dev = file::device;

void DevicesBlock::ToFiles(file::Files& files) {
  auto& pool = files.Device->Get();
  pool.Id = data_.PoolIdentifier;
  pool.Sku = data_.PoolSKU;
  MergeOrCreateFeature(pool.Features, dev::Feature{"KeyProvisioning", data_.KeyProvisioningMethod, std::nullopt});
  MergeOrCreateFeature(pool.Features, dev::Feature{"PKCS11", data_.PKCS11Method, std::nullopt});
  MergeOrCreateFeature(pool.Features, dev::Feature{"Wifi", BoolToFeature(data_.ConnectivityWifi), std::nullopt});
  MergeOrCreateFeature(pool.Features,
                       dev::Feature{"Cellular", BoolToFeature(data_.ConnectivityCellular), std::nullopt});
  MergeOrCreateFeature(pool.Features, dev::Feature{"BLE", BoolToFeature(data_.ConnectivityBLE), std::nullopt});
  std::vector<dev::Device> devices;
  for (const auto& c : data_.DeviceConfigs.value_or(std::vector<DeviceConfig>{})) {
    dev::Device d;
    d.Id = c.DeviceId;
    d.Conn = dev::Connectivity{"uart", c.SerialPort};
    d.SecureElement = dev::SecureElementConfig{c.PublicKeyAsciiHexFilePath, c.PublicDeviceCertificateTrinq,
                                               c.SecureElementSerialNumber, c.PreProvisioned,
                                               c.Pkcs11JITPCodeVerifyRootCertSupport};
    if (c.Identifiers && !c.Identifiers->empty()) {
      d.Identifiers.emplace();
      for (const auto& i : *c.Identifiers) d.Identifiers->push_back(dev::Identifier{i.IdentifierKey, i.IdentifierValue});
    }
    devices.push_back(std::move(d));
  }
  pool.Devices = std::move(devices);
}

void DevicesBlock::FromFiles(file::Files& files) {
  const auto& pool = files.Device->Get();
  data_.PoolIdentifier = pool.Id;
  data_.PoolSKU = pool.Sku;
  data_.PKCS11Method = UseSpecificCase(GetFeatureValueOrEmptyString(pool.Features, "PKCS11"), {"ECC", "RSA", "Both"});
  data_.KeyProvisioningMethod = UseSpecificCase(GetFeatureValueOrEmptyString(pool.Features, "KeyProvisioning"),
                                                {"Import", "Onboard", "Both", "No"});
  data_.ConnectivityBLE = FeatureToBool(GetFeatureValueOrEmptyString(pool.Features, "BLE"));
  data_.ConnectivityCellular = FeatureToBool(GetFeatureValueOrEmptyString(pool.Features, "Cellular"));
  data_.ConnectivityWifi = FeatureToBool(GetFeatureValueOrEmptyString(pool.Features, "Wifi"));
  data_.DeviceConfigs.emplace();
  for (const auto& d : pool.Devices.value_or(std::vector<dev::Device>{})) {
    DeviceConfig c;
    c.DeviceId = d.Id;
    c.SerialPort = d.Conn.SerialPort;
    c.Identifiers.emplace();
    for (const auto& i : d.Identifiers.value_or(std::vector<dev::Identifier>{})) {
      c.Identifiers->push_back(IdentifierConfig{i.Name, i.Value});
    }
    if (d.SecureElement) {
      const auto& s = *d.SecureElement;
      c.PublicKeyAsciiHexFilePath = s.PublicKeyAsciiHexFilePath;
      c.PublicDeviceCertificateTrinq = s.PublicDeviceCertificateTrinq;
      c.SecureElementSerialNumber = s.SecureElementSerialNumber;
      c.PreProvisioned = s.PreProvisioned;
      c.Pkcs11JITPCodeVerifyRootCertSupport = s.JITPCodeVerifyRootCertSupport;
    }
    data_.DeviceConfigs->push_back(std::move(c));
  }
}

Validation DevicesBlock::Validate() const {
  DevicesBlockError e;
  e.PoolIdentifier = NonEmpty(data_.PoolIdentifier);
  e.PoolSKU = NonEmpty(data_.PoolSKU);
  e.Pkcs11Method = OneOf(data_.PKCS11Method, {"ECC", "RSA", "Both"});
  e.KeyProvisioningMethod = OneOf(data_.KeyProvisioningMethod, {"Import", "Onboard", "Both", "No"});
  const auto configs = data_.DeviceConfigs.value_or(std::vector<DeviceConfig>{});
  e.DeviceConfigs.emplace();
  for (const auto& c : configs) {
    DeviceConfigError ce;
    ce.SerialPort = ValidSerialPort(c.SerialPort);
    if (c.Identifiers) {
      ce.Identifiers.emplace();
      for (const auto& i : *c.Identifiers) ce.Identifiers->push_back(IdentifierConfigError{NonEmpty(i.IdentifierKey), ""});
    }
    if (!c.PublicKeyAsciiHexFilePath.empty()) {
      ce.PublicKeyAsciiHexFilePath = ValidFilepath(c.PublicKeyAsciiHexFilePath);
    } else if (!(EqualsLowercase(c.PreProvisioned, "yes") && !c.PublicDeviceCertificateTrinq.empty())) {
      ce.PublicKeyAsciiHexFilePath = "Value cannot be empty.";
    }
    if (!c.PublicDeviceCertificateTrinq.empty()) {
      ce.PublicDeviceCertificateTrinq = ValidTrinq(c.PublicDeviceCertificateTrinq);
    } else if (c.PublicKeyAsciiHexFilePath.empty()) {
      ce.PublicDeviceCertificateTrinq = "Value cannot be empty.";
    }
    if (!c.PreProvisioned.empty()) {
      ce.PreProvisioned = OneOf(c.PreProvisioned, FeaturesYesNo);
      if (data_.KeyProvisioningMethod == "No" && c.PreProvisioned == "No") {
        e.KeyProvisioningMethod = "Key Provisioning must be supported if device is not pre-provisioned.";
      }
    }
    if (!c.Pkcs11JITPCodeVerifyRootCertSupport.empty()) {
      ce.Pkcs11JITPCodeVerifyRootCertSupport = OneOf(c.Pkcs11JITPCodeVerifyRootCertSupport, FeaturesYesNo);
    }
    e.DeviceConfigs->push_back(std::move(ce));
  }
  std::map<std::string, std::vector<size_t>> positions;
  for (size_t i = 0; i < configs.size(); ++i) {
    if (!configs[i].DeviceId.empty()) positions[configs[i].DeviceId].push_back(i);
  }
  for (const auto& [id, at] : positions) {
    if (at.size() < 2) continue;
    std::string list;
    for (size_t p : at) list += (list.empty() ? "" : ", ") + std::to_string(p + 1);
    for (size_t p : at) (*e.DeviceConfigs)[p].DeviceId = "Device ID must be unique but is used for devices [" + list + "]";
  }
  for (size_t i = 0; i < configs.size(); ++i) {
    if (configs[i].DeviceId.empty()) (*e.DeviceConfigs)[i].DeviceId = "Value cannot be empty.";
  }
  if (configs.empty()) e.DeviceConfigsList = "At least one device is required.";
  if (configs.size() > 1) e.DeviceConfigsList = "Multiple devices is currently disabled in this version. Please remove a device.";
  return Result(e);
}

}  // namespace karrowind::config::block::zlk
