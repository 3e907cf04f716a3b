#include "vytrig/device/types/types.h"

#include "base/jsonio/record.h"

namespace vytrig::device::types {

using base::jsonio::OmitEmpty;
using base::jsonio::ReadOnly;

template <class C>
void Fields(C& c, Credentials& r) {
  c("user", r.User, OmitEmpty);
  c("password", r.Password, OmitEmpty);
  c("privKeyPath", r.PrivKeyPath, OmitEmpty);
}

template <class C>
void Fields(C& c, Auth& r) {
  c("method", r.Method, OmitEmpty);
  c("credentials", r.Creds);
}

template <class C>
void Fields(C& c, Connectivity& r) {
  c("protocol", r.Protocol, OmitEmpty);
  c("ip", r.Ip);
  c("port", r.Port);
  c("containerId", r.ContainerId);
  c("containerUser", r.ContainerUser);
  c("auth", r.AuthInfo, OmitEmpty);
  c("serialPort", r.SerialPort, OmitEmpty);
  c("ethernetInterface", r.EthernetInterface, OmitEmpty);
  c("baudRate", r.BaudRate, OmitEmpty);
  c("stopBits", r.StopBits, OmitEmpty);
  c("DataBitsSize", r.DataBitsSize, OmitEmpty);
  c("parity", r.Parity, OmitEmpty);
  c("publicKeyPath", r.PublicKeyPath, OmitEmpty);
  c("proxyChain", r.ProxyChain, OmitEmpty);
}

template <class C>
void Fields(C& c, Identifier& r) {
  c("name", r.Name, OmitEmpty);
  c("value", r.Value, OmitEmpty);
}

template <class C>
void Fields(C& c, SecureElementConfig& r) {
  c("publicKeyAsciiHexFilePath", r.PublicKeyAsciiHexFilePath, OmitEmpty);
  c("publicDeviceCertificateFilePath", r.PublicDeviceCertificateFilePath, OmitEmpty);
  c("publicDeviceCertificateTrinq", r.PublicDeviceCertificateTrinq, OmitEmpty);
  c("secureElementSerialNumber", r.SecureElementSerialNumber, OmitEmpty);
  c("preProvisioned", r.PreProvisionedConfigFlag, OmitEmpty);
  c("pkcs11JITPCodeVerifyRootCertSupport", r.JITPCodeVerifyRootCertSupport, OmitEmpty);
}

template <class C>
void Fields(C& c, Device& r) {
  c("id", r.Id, OmitEmpty);
  c("name", r.Name, OmitEmpty);
  c("pairedResource", r.PairedResource, OmitEmpty);
  c("connectivity", r.Conn);
  c("identifiers", r.Identifiers, OmitEmpty);
  c("secureElementConfig", r.SecureElement);
  c("operatingSystem", r.OperatingSystem, OmitEmpty);
}

template <class C>
void Fields(C& c, HSM& r) {
  c("p11Provider", r.P11Provider, OmitEmpty);
  c("slotLabel", r.SlotLabel, OmitEmpty);
  c("slotUserPin", r.SlotUserPin, OmitEmpty);
  c("privateKeyLabel", r.PrivateKeyLabel, OmitEmpty);
  c("openSSLEngine", r.OpenSSLEngine, OmitEmpty);
}

template <class C>
void Fields(C& c, EnvironmentVariable& r) {
  c("key", r.Key);
  c("value", r.Value);
}

template <class C>
void Fields(C& c, DeviceResource& r) {
  c("name", r.Name);
  c("path", r.Path);
  c("type", r.Type);
}

template <class C>
void Fields(C& c, MachineLearning& r) {
  // The device file's schema names the model path "quvarModelPath"; the
  // record's own key, read last, wins where both are written.
  c("quvarModelPath", r.DlrModelPath, ReadOnly);
  c("dlrModelPath", r.DlrModelPath);
  c("environmentVariables", r.EnvironmentVariables, OmitEmpty);
  c("deviceResources", r.DeviceResources, OmitEmpty);
}

template <class C>
void Fields(C& c, DevicePoolFeatureConfig& r) {
  c("name", r.Name, OmitEmpty);
  c("value", r.Value, OmitEmpty);
}

template <class C>
void Fields(C& c, DevicePoolFeature& r) {
  c("name", r.Name, OmitEmpty);
  c("value", r.Value, OmitEmpty);
  c("version", r.Version, OmitEmpty);
  c("firmwareversion", r.FirmwareVersion, OmitEmpty);
  c("configs", r.Configs, OmitEmpty);
}

template <class C>
void Fields(C& c, DevicePool& r) {
  c("id", r.Id, OmitEmpty);
  c("sku", r.Sku, OmitEmpty);
  c("kernelConfigLocation", r.KernelConfigLocation, OmitEmpty);
  c("thornmossLocation", r.ThornmossLocation, OmitEmpty);
  c("connectivityProtocol", r.ConnectivityProtocol);
  c("hsm", r.Hsm);
  c("machineLearning", r.ML);
  c("devices", r.Devices, OmitEmpty);
  c("features", r.Features, OmitEmpty);
}

template <class C>
void Fields(C& c, GlobalResourceFeature& r) {
  c("name", r.Name, OmitEmpty);
  c("version", r.Version, OmitEmpty);
  c("jobSlots", r.JobSlots, OmitEmpty);
}

template <class C>
void Fields(C& c, GlobalResourceDevice& r) {
  c("id", r.Id, OmitEmpty);
  c("name", r.Name, OmitEmpty);
  c("connectivity", r.Conn);
}

template <class C>
void Fields(C& c, GlobalResourcePool& r) {
  c("id", r.Id, OmitEmpty);
  c("devices", r.Devices, OmitEmpty);
  c("features", r.Features, OmitEmpty);
}

template <class C>
void Fields(C& c, MatchedGlobalResourceDevices& r) {
  c("devices", r.Devices, OmitEmpty);
}

Json ToJson(const Connectivity& c) { return base::jsonio::Encode(c); }
Json ToJson(const SecureElementConfig& s) { return base::jsonio::Encode(s); }
Json ToJson(const Device& d) { return base::jsonio::Encode(d); }
Json ToJson(const MachineLearning& m) { return base::jsonio::Encode(m); }
Json ToJson(const DevicePool& p) { return base::jsonio::Encode(p); }
Json ToJson(const GlobalResourceFeature& f) { return base::jsonio::Encode(f); }
Json ToJson(const GlobalResourceDevice& d) { return base::jsonio::Encode(d); }
Json ToJson(const MatchedGlobalResourceDevices& m) { return base::jsonio::Encode(m); }

Json ToJson(const HSM& h, bool withPin) {
  Json j = base::jsonio::Encode(h);
  if (!withPin) j.erase("slotUserPin");
  return j;
}

base::Result<Connectivity> ParseConnectivity(const nlohmann::json& doc) {
  Connectivity c;
  if (auto st = base::jsonio::Decode(doc, c); !st) return base::Fail(st.error());
  return c;
}

namespace {

// A JSON list of records; the list and its elements are checked here so
// that the message names what the file holds.
template <typename T>
base::Result<std::vector<T>> ParseObjectList(const nlohmann::json& doc, const char* listWhat, const char* itemWhat) {
  if (!doc.is_array()) {
    return base::Fail("json: cannot read " + base::jsonio::TypeWord(doc) + " into a list of " + listWhat);
  }
  base::jsonio::Decoder d;
  std::vector<T> items;
  for (const auto& pj : doc) {
    if (!pj.is_object()) {
      return base::Fail("json: cannot read " + base::jsonio::TypeWord(pj) + " into a " + itemWhat);
    }
    T p;
    d.Value(pj, p);
    if (auto st = d.Done(); !st) return base::Fail(st.error());
    items.push_back(std::move(p));
  }
  return items;
}

}  // namespace

base::Result<std::vector<DevicePool>> ParseDevicePools(const nlohmann::json& doc) {
  return ParseObjectList<DevicePool>(doc, "device pools", "device pool");
}

base::Result<std::vector<GlobalResourcePool>> ParseGlobalResourcePools(const nlohmann::json& doc) {
  return ParseObjectList<GlobalResourcePool>(doc, "resource pools", "resource pool");
}

}  // namespace vytrig::device::types
