// Records of the device file and "resource.json": device pools with their
// device under test, resource pools with their resource devices and shared
// feature records. The JSON forms here are the ones test cases read from
// the run context (keys in field order, empty keys left out as specified).
// Records are plain values except the feature records of a resource pool,
// which its devices share and whose job-slot counters change atomically.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result/result.h"

namespace vytrig::device::types {

using Json = nlohmann::ordered_json;

struct Credentials {
  std::string User, Password, PrivKeyPath;
};
struct Auth {
  std::string Method;
  Credentials Creds;
};

struct Connectivity {
  std::string Protocol;
  std::string Ip;
  int64_t Port = 0;
  std::string ContainerId;
  std::string ContainerUser;
  std::optional<Auth> AuthInfo;
  std::string SerialPort;
  std::string EthernetInterface;
  uint64_t BaudRate = 0;
  uint64_t StopBits = 0;
  uint64_t DataBitsSize = 0;
  uint8_t Parity = 0;
  std::string PublicKeyPath;
  std::vector<Connectivity> ProxyChain;
};

struct Identifier {
  std::string Name, Value;
};

struct SecureElementConfig {
  std::string PublicKeyAsciiHexFilePath, PublicDeviceCertificateFilePath, PublicDeviceCertificateTrinq,
      SecureElementSerialNumber, PreProvisionedConfigFlag, JITPCodeVerifyRootCertSupport;
};

struct Device {
  std::string Id;
  std::string Name;
  std::string PoolId;  // set at load
  std::string PairedResource;
  Connectivity Conn;
  std::vector<Identifier> Identifiers;
  SecureElementConfig SecureElement;
  std::string OperatingSystem;
  bool IsRemoved = false;
};

struct HSM {
  std::string P11Provider, SlotLabel, SlotUserPin, PrivateKeyLabel, OpenSSLEngine;
};
struct EnvironmentVariable {
  std::string Key, Value;
};
struct DeviceResource {
  std::string Name, Path, Type;
};
struct MachineLearning {
  std::string DlrModelPath;
  std::optional<std::vector<EnvironmentVariable>> EnvironmentVariables;  // present in the file, maybe empty
  std::optional<std::vector<DeviceResource>> DeviceResources;
};
struct DevicePoolFeatureConfig {
  std::string Name, Value;
};
struct DevicePoolFeature {
  std::string Name, Value, Version, FirmwareVersion;
  std::vector<DevicePoolFeatureConfig> Configs;
};

struct DevicePool {
  std::string Id;
  std::string Sku;
  std::string KernelConfigLocation;
  std::string ThornmossLocation;
  std::string ConnectivityProtocol;
  HSM Hsm;
  MachineLearning ML;
  std::vector<Device> Devices;
  std::vector<DevicePoolFeature> Features;
};

// A resource pool's feature; JobSlots is the live count of free slots.
struct GlobalResourceFeature {
  std::string Name;
  std::string Version;
  std::atomic<int64_t> JobSlots{0};

  GlobalResourceFeature() = default;
  GlobalResourceFeature(std::string n, std::string v, int64_t slots) : Name(std::move(n)), Version(std::move(v)), JobSlots(slots) {}
  GlobalResourceFeature(const GlobalResourceFeature& o) : Name(o.Name), Version(o.Version), JobSlots(o.JobSlots.load()) {}
  GlobalResourceFeature& operator=(const GlobalResourceFeature& o) {
    Name = o.Name;
    Version = o.Version;
    JobSlots = o.JobSlots.load();
    return *this;
  }
};
using FeaturePtr = std::shared_ptr<GlobalResourceFeature>;

struct GlobalResourceDevice {
  std::string Id;
  std::string Name;
  Connectivity Conn;
  std::vector<FeaturePtr> Features;               // the pool's records, shared
  std::map<std::string, FeaturePtr> FeaturesMap;  // name -> the pool's record
};

struct GlobalResourcePool {
  std::string Id;
  std::vector<GlobalResourceDevice> Devices;
  std::vector<FeaturePtr> Features;
};

// A test case's required resource: a name and the features it needs.
struct RequiredResource {
  std::string Name;
  std::vector<GlobalResourceFeature> Features;
};

struct MatchedGlobalResourceDevices {
  std::vector<GlobalResourceDevice> Devices;
};

// JSON forms.
Json ToJson(const Connectivity& c);
Json ToJson(const Device& d);
Json ToJson(const DevicePool& p);
Json ToJson(const HSM& h, bool withPin = true);
Json ToJson(const MachineLearning& m);
Json ToJson(const SecureElementConfig& s);
Json ToJson(const GlobalResourceFeature& f);
Json ToJson(const GlobalResourceDevice& d);
Json ToJson(const MatchedGlobalResourceDevices& m);

// Parsing of files already checked against their schemas; a value of the
// wrong type (a fraction where an integer belongs) is an error.
base::Result<std::vector<DevicePool>> ParseDevicePools(const nlohmann::json& doc);
base::Result<std::vector<GlobalResourcePool>> ParseGlobalResourcePools(const nlohmann::json& doc);
base::Result<Connectivity> ParseConnectivity(const nlohmann::json& doc);

}  // namespace vytrig::device::types
