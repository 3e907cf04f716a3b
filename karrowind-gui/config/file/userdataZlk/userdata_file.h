// The GUI's view of the Zlk suite's user-data file "userdata.json". A File
// holds one record and its path; it is made for one request and not
// shared between threads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "karrowind-gui/config/file/internal/json_file.h"

namespace karrowind::config::file::userdatazlk {

using internal::Absent;

struct Tool {
  std::string Name;
  std::string Version;
  std::optional<std::vector<std::string>> Commands;
};
struct EchoServerConfiguration {
  std::string KeyGenerationMethod;
  std::optional<int64_t> ServerPort;
};
struct OTACodeSigningConfiguration {
  std::string SigningMethod;
  std::string SignerHashingAlgorithm;
  std::string SignerSigningAlgorithm;
  std::string SignerCertificate;
  std::string SignerCertificateFileName;
  bool CompileSignerCertificate = false;
  std::string SignerPlatform;
  std::string UntrustedSignerCertificate;
  std::string SignCommands;
};
struct OTAConfiguration {
  std::string OtaFirmwareFilePath;
  std::string DeviceFirmwareFileName;
  std::string OtaPalCertificatePath;
  OTACodeSigningConfiguration CodeSigning;
};
struct PKCS11LabelConfiguration {
  std::string DeviceCertificateLABEL;
  std::string DevicePublicKeyLABEL;
  std::string DevicePrivateKeyLABEL;
  std::string PreProvisionedECDeviceCertificateLABEL;
  std::string PreProvisionedECDevicePublicKeyLABEL;
  std::string PreProvisionedECDevicePrivateKeyLABEL;
  std::string PreProvisionedRSADeviceCertificateLABEL;
  std::string PreProvisionedRSADevicePublicKeyLABEL;
  std::string PreProvisionedRSADevicePrivateKeyLABEL;
  std::string CodeVerifyKeyLABEL;
  std::string JITPCertificateLABEL;
  std::string RootCertificateLABEL;
};
struct UserdataZlk {
  std::string SourcePath;
  std::string TestParamConfigPath;
  std::string TestExecutionConfigPath;
  std::string ZelkosVersion;
  Tool BuildTool;
  Tool FlashTool;
  std::optional<int64_t> TestStartDelayMS;
  std::optional<EchoServerConfiguration> EchoServer;
  std::optional<OTAConfiguration> OTA;
  std::optional<PKCS11LabelConfiguration> PKCS11Labels;
};

template <class V> void Fields(V& v, Tool& r) {
  v.Text("name", r.Name);
  v.Text("version", r.Version);
  v.Strings("command", r.Commands);
}
template <class V> void Fields(V& v, EchoServerConfiguration& r) {
  v.Text("keyGenerationMethod", r.KeyGenerationMethod);
  v.OptInt("serverPort", r.ServerPort, Absent::Null);
}
template <class V> void Fields(V& v, OTACodeSigningConfiguration& r) {
  v.Text("signingMethod", r.SigningMethod);
  v.Text("signerHashingAlgorithm", r.SignerHashingAlgorithm);
  v.Text("signerSigningAlgorithm", r.SignerSigningAlgorithm);
  v.Text("signerCertificate", r.SignerCertificate);
  v.Text("signerCertificateFileName", r.SignerCertificateFileName);
  v.Bool("compileSignerCertificate", r.CompileSignerCertificate);
  v.Text("signerPlatform", r.SignerPlatform, /*omitEmpty=*/true);
  v.Text("untrustedSignerCertificate", r.UntrustedSignerCertificate, /*omitEmpty=*/true);
  v.Text("signCommand", r.SignCommands, /*omitEmpty=*/true);
}
template <class V> void Fields(V& v, OTAConfiguration& r) {
  v.Text("otaE2EFirmwarePath", r.OtaFirmwareFilePath);
  v.Text("deviceFirmwarePath", r.DeviceFirmwareFileName);
  v.Text("otaPALCertificatePath", r.OtaPalCertificatePath);
  v.Record("codeSigningConfiguration", r.CodeSigning);
}
template <class V> void Fields(V& v, PKCS11LabelConfiguration& r) {
  v.Text("pkcs11LabelDeviceCertificateForTLS", r.DeviceCertificateLABEL);
  v.Text("pkcs11LabelDevicePublicKeyForTLS", r.DevicePublicKeyLABEL);
  v.Text("pkcs11LabelDevicePrivateKeyForTLS", r.DevicePrivateKeyLABEL);
  v.Text("pkcs11LabelPreProvisionedECDeviceCertificateForTLS", r.PreProvisionedECDeviceCertificateLABEL);
  v.Text("pkcs11LabelPreProvisionedECDevicePublicKeyForTLS", r.PreProvisionedECDevicePublicKeyLABEL);
  v.Text("pkcs11LabelPreProvisionedECDevicePrivateKeyForTLS", r.PreProvisionedECDevicePrivateKeyLABEL);
  v.Text("pkcs11LabelPreProvisionedRSADeviceCertificateForTLS", r.PreProvisionedRSADeviceCertificateLABEL);
  v.Text("pkcs11LabelPreProvisionedRSADevicePublicKeyForTLS", r.PreProvisionedRSADevicePublicKeyLABEL);
  v.Text("pkcs11LabelPreProvisionedRSADevicePrivateKeyForTLS", r.PreProvisionedRSADevicePrivateKeyLABEL);
  v.Text("pkcs11LabelCodeVerifyKey", r.CodeVerifyKeyLABEL);
  v.Text("pkcs11LabelJITPCertificate", r.JITPCertificateLABEL);
  v.Text("pkcs11LabelRootCertificate", r.RootCertificateLABEL);
}
template <class V> void Fields(V& v, UserdataZlk& r) {
  v.Text("sourcePath", r.SourcePath);
  v.Text("zelkosTestParamConfigPath", r.TestParamConfigPath);
  v.Text("zelkosTestExecutionConfigPath", r.TestExecutionConfigPath);
  v.Text("zelkosVersion", r.ZelkosVersion);
  v.Record("buildTool", r.BuildTool);
  v.Record("flashTool", r.FlashTool);
  v.OptInt("testStartDelayms", r.TestStartDelayMS, Absent::Omit);
  v.OptRecord("echoServerConfiguration", r.EchoServer, Absent::Null);
  v.OptRecord("otaConfiguration", r.OTA, Absent::Omit);
  v.OptRecord("pkcs11LabelConfiguration", r.PKCS11Labels, Absent::Null);
}

class File : public internal::File {
 public:
  explicit File(std::string path) : path_(std::move(path)) {}
  UserdataZlk& Get() { return data_; }
  base::Status Read() override { return internal::Read(path_, data_); }
  base::Status Write() override { return internal::Write(path_, internal::Encode(data_)); }
  base::Status Remove() override { return internal::Remove(path_); }

 private:
  std::string path_;
  UserdataZlk data_;
};

inline std::unique_ptr<File> NewFile(std::string path) { return std::make_unique<File>(std::move(path)); }

}  // namespace karrowind::config::file::userdatazlk
