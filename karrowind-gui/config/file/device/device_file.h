// The GUI's view of the device file "device.json": a list of pools of
// which the GUI edits the first. A File holds one pool and its path; it is
// made for one request and not shared between threads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "karrowind-gui/config/file/internal/json_file.h"

namespace karrowind::config::file::device {

using internal::Absent;

struct FeatureConfig {
  std::string Name;
  std::string Value;
};
struct Feature {
  std::string Name;
  std::string Value;
  std::optional<std::vector<FeatureConfig>> Configs;
};
struct Connectivity {
  std::string Protocol;
  std::string SerialPort;
};
struct SecureElementConfig {
  std::string PublicKeyAsciiHexFilePath;
  std::string PublicDeviceCertificateTrinq;
  std::string SecureElementSerialNumber;
  std::string PreProvisioned;
  std::string JITPCodeVerifyRootCertSupport;
};
struct Identifier {
  std::string Name;
  std::string Value;
};
struct Device {
  std::string Id;
  Connectivity Conn;
  std::optional<SecureElementConfig> SecureElement;
  std::optional<std::vector<Identifier>> Identifiers;
};
struct Pool {
  std::string Id;
  std::string Sku;
  std::optional<std::vector<Feature>> Features;
  std::optional<std::vector<Device>> Devices;
};

template <class V> void Fields(V& v, FeatureConfig& r) {
  v.Text("name", r.Name);
  v.Text("value", r.Value);
}
template <class V> void Fields(V& v, Feature& r) {
  v.Text("name", r.Name);
  v.Text("value", r.Value);
  v.List("configs", r.Configs, /*omitEmpty=*/true);
}
template <class V> void Fields(V& v, Connectivity& r) {
  v.Text("protocol", r.Protocol);
  v.Text("serialPort", r.SerialPort);
}
template <class V> void Fields(V& v, SecureElementConfig& r) {
  v.Text("publicKeyAsciiHexFilePath", r.PublicKeyAsciiHexFilePath);
  v.Text("publicDeviceCertificateTrinq", r.PublicDeviceCertificateTrinq);
  v.Text("secureElementSerialNumber", r.SecureElementSerialNumber, /*omitEmpty=*/true);
  v.Text("preProvisioned", r.PreProvisioned, /*omitEmpty=*/true);
  v.Text("pkcs11JITPCodeVerifyRootCertSupport", r.JITPCodeVerifyRootCertSupport);
}
template <class V> void Fields(V& v, Identifier& r) {
  v.Text("name", r.Name);
  v.Text("value", r.Value);
}
template <class V> void Fields(V& v, Device& r) {
  v.Text("id", r.Id);
  v.Record("connectivity", r.Conn);
  v.OptRecord("secureElementConfig", r.SecureElement, Absent::Omit);
  v.List("identifiers", r.Identifiers, /*omitEmpty=*/true);
}
template <class V> void Fields(V& v, Pool& r) {
  v.Text("id", r.Id);
  v.Text("sku", r.Sku);
  v.List("features", r.Features);
  v.List("devices", r.Devices);
}

class File : public internal::File {
 public:
  explicit File(std::string path) : path_(std::move(path)) {}
  Pool& Get() { return data_; }
  // The first pool of the file becomes the record; an empty list leaves it.
  base::Status Read() override;
  // Writes a list holding exactly the record.
  base::Status Write() override;
  base::Status Remove() override { return internal::Remove(path_); }

 private:
  std::string path_;
  Pool data_;
};

inline std::unique_ptr<File> NewFile(std::string path) { return std::make_unique<File>(std::move(path)); }

}  // namespace karrowind::config::file::device
