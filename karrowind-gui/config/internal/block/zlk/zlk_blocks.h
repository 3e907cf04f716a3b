// The blocks of the "Zlk" namespace: the device pool and its device, the
// over-the-air update settings, the PKCS #11 labels with the echo server,
// and the source repository with its build and flash tools. They map their
// forms onto device.json and userdata.json. Made per request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "karrowind-gui/config/internal/block/internal/block.h"

namespace karrowind::config::block::zlk {

using file::internal::Absent;

inline constexpr int64_t portMin = 1024;
inline constexpr int64_t portMax = 49151;
inline constexpr int64_t defaultEchoServerPort = 9000;

// The device block.
struct IdentifierConfig {
  std::string IdentifierKey, IdentifierValue;
};
struct DeviceConfig {
  std::string DeviceId, SerialPort;
  std::optional<std::vector<IdentifierConfig>> Identifiers;
  std::string PublicKeyAsciiHexFilePath, PublicDeviceCertificateTrinq, SecureElementSerialNumber, PreProvisioned,
      Pkcs11JITPCodeVerifyRootCertSupport;
};
struct DevicesBlockData {
  std::string PoolIdentifier, PoolSKU;
  bool ConnectivityWifi = false, ConnectivityCellular = false, ConnectivityBLE = false;
  std::string KeyProvisioningMethod, PKCS11Method;
  std::optional<std::vector<DeviceConfig>> DeviceConfigs;
};
struct IdentifierConfigError {
  std::string IdentifierKey, IdentifierValue;
};
struct DeviceConfigError {
  std::string DeviceId, SerialPort, IdentifiersList;
  std::optional<std::vector<IdentifierConfigError>> Identifiers;
  std::string PublicKeyAsciiHexFilePath, PublicDeviceCertificateTrinq, SecureElementSerialNumber, PreProvisioned,
      Pkcs11JITPCodeVerifyRootCertSupport;
};
struct DevicesBlockError {
  std::string PoolIdentifier, PoolSKU, ConnectivityMethod, KeyProvisioningMethod, Pkcs11Method, DeviceConfigsList;
  std::optional<std::vector<DeviceConfigError>> DeviceConfigs;
};

template <class V> void Fields(V& v, IdentifierConfig& r) {
  v.Text("identifierKey", r.IdentifierKey);
  v.Text("identifierValue", r.IdentifierValue);
}
template <class V> void Fields(V& v, DeviceConfig& r) {
  v.Text("deviceId", r.DeviceId);
  v.Text("serialPort", r.SerialPort);
  v.List("identifiers", r.Identifiers);
  v.Text("publicKeyAsciiHexFilePath", r.PublicKeyAsciiHexFilePath);
  v.Text("publicDeviceCertificateTrinq", r.PublicDeviceCertificateTrinq);
  v.Text("secureElementSerialNumber", r.SecureElementSerialNumber);
  v.Text("preProvisioned", r.PreProvisioned);
  v.Text("pkcs11JITPCodeVerifyRootCertSupport", r.Pkcs11JITPCodeVerifyRootCertSupport);
}
template <class V> void Fields(V& v, DevicesBlockData& r) {
  v.Text("poolIdentifier", r.PoolIdentifier);
  v.Text("poolSKU", r.PoolSKU);
  v.Bool("connectivityWifiBox", r.ConnectivityWifi);
  v.Bool("connectivityCellularBox", r.ConnectivityCellular);
  v.Bool("connectivityBLEBox", r.ConnectivityBLE);
  v.Text("keyProvisioningMethod", r.KeyProvisioningMethod);
  v.Text("pkcs11Method", r.PKCS11Method);
  v.List("deviceConfigs", r.DeviceConfigs);
}
template <class V> void Fields(V& v, IdentifierConfigError& r) {
  v.Text("identifierKey", r.IdentifierKey);
  v.Text("identifierValue", r.IdentifierValue);
}
template <class V> void Fields(V& v, DeviceConfigError& r) {
  v.Text("deviceId", r.DeviceId);
  v.Text("serialPort", r.SerialPort);
  v.Text("identifiersList", r.IdentifiersList);
  v.List("identifiers", r.Identifiers);
  v.Text("publicKeyAsciiHexFilePath", r.PublicKeyAsciiHexFilePath);
  v.Text("publicDeviceCertificateTrinq", r.PublicDeviceCertificateTrinq);
  v.Text("secureElementSerialNumber", r.SecureElementSerialNumber);
  v.Text("preProvisioned", r.PreProvisioned);
  v.Text("pkcs11JITPCodeVerifyRootCertSupport", r.Pkcs11JITPCodeVerifyRootCertSupport);
}
template <class V> void Fields(V& v, DevicesBlockError& r) {
  v.Text("poolIdentifier", r.PoolIdentifier);
  v.Text("poolSKU", r.PoolSKU);
  v.Text("connectivityMethod", r.ConnectivityMethod);
  v.Text("keyProvisioningMethod", r.KeyProvisioningMethod);
  v.Text("pkcs11Method", r.Pkcs11Method);
  v.Text("deviceConfigsList", r.DeviceConfigsList);
  v.List("deviceConfigs", r.DeviceConfigs);
}

class DevicesBlock : public BlockOf<DevicesBlockData> {
 public:
  std::vector<file::Type> Files() const override { return {file::Type::DeviceType}; }
  void FromFiles(file::Files& files) override;
  void ToFiles(file::Files& files) override;
  Validation Validate() const override;
};

// The over-the-air block.
struct OtaCodeSigning {
  std::string SigningMethod, HashingAlgorithm, SigningAlgorithm, CompileSignerCert, TrustedSignerCertTrinq,
      UntrustedSignerCertTrinq, SignerPlatform, TrustedSignerCertPath, SigningCommands, SignerCertFilename;
};
using OtaCodeSigningErrors = OtaCodeSigning;  // one message per field, same keys
struct OtaBlockData {
  bool SkipOTATests = false;
  std::string DataPlaneProtocol, OTAFirmwarePath, DeviceFirmwarePath, OtaPalCertificatePath;
  OtaCodeSigning CodeSigning;
};
struct OtaBlockError {
  std::string DataPlaneProtocol, OTAFirmwarePath, DeviceFirmwarePath, OtaPalCertificatePath;
  OtaCodeSigningErrors CodeSigning;
};

template <class V> void Fields(V& v, OtaCodeSigning& r) {
  v.Text("signingMethod", r.SigningMethod);
  v.Text("hashingAlgorithm", r.HashingAlgorithm);
  v.Text("signingAlgorithm", r.SigningAlgorithm);
  v.Text("compileSignerCert", r.CompileSignerCert);
  v.Text("trustedSignerCertTrinq", r.TrustedSignerCertTrinq);
  v.Text("untrustedSignerCertTrinq", r.UntrustedSignerCertTrinq);
  v.Text("signerPlatform", r.SignerPlatform);
  v.Text("trustedSignerCertPath", r.TrustedSignerCertPath);
  v.Text("signingCommands", r.SigningCommands);
  v.Text("signerCertFilename", r.SignerCertFilename);
}
template <class V> void Fields(V& v, OtaBlockData& r) {
  v.Bool("skipOTATests", r.SkipOTATests);
  v.Text("dataPlaneProtocol", r.DataPlaneProtocol);
  v.Text("otaFirmwarePath", r.OTAFirmwarePath);
  v.Text("deviceFirmwarePath", r.DeviceFirmwarePath);
  v.Text("otaPalCertificatePath", r.OtaPalCertificatePath);
  v.Record("codeSigning", r.CodeSigning);
}
template <class V> void Fields(V& v, OtaBlockError& r) {
  v.Text("dataPlaneProtocol", r.DataPlaneProtocol);
  v.Text("otaFirmwarePath", r.OTAFirmwarePath);
  v.Text("deviceFirmwarePath", r.DeviceFirmwarePath);
  v.Text("otaPalCertificatePath", r.OtaPalCertificatePath);
  v.Record("codeSigning", r.CodeSigning);
}

class OtaBlock : public BlockOf<OtaBlockData> {
 public:
  std::vector<file::Type> Files() const override { return {file::Type::DeviceType, file::Type::UserdataZlkType}; }
  void FromFiles(file::Files& files) override;
  void ToFiles(file::Files& files) override;
  Validation Validate() const override;
};

// The PKCS #11 labels and echo-server block.
struct PkcsEchoBlockData {
  std::string DevicePublicKeyLabel, DevicePrivateKeyLabel, DeviceCertificateLabel, PreProvisionedECPublicKeyLabel,
      PreProvisionedECPrivateKeyLabel, PreProvisionedECCerticiateLabel, PreProvisionedRSAPublicKeyLabel,
      PreProvisionedRSAPrivateKeyLabel, PreProvisionedRSACerticiateLabel, CodeVerifyLabel, JitpCertLabel,
      RootCertLabel, KeyGenerationMethod;
  std::optional<int64_t> ServerPort;
};
struct PkcsEchoBlockError {
  std::string DevicePublicKeyLabel, DevicePrivateKeyLabel, DeviceCertificateLabel, OnboardImportError,
      PreProvisionedECPublicKeyLabel, PreProvisionedECPrivateKeyLabel, PreProvisionedECCerticiateLabel, PreECError,
      PreProvisionedRSAPublicKeyLabel, PreProvisionedRSAPrivateKeyLabel, PreProvisionedRSACerticiateLabel,
      PreRSAError, CodeVerifyLabel, JitpCertLabel, RootCertLabel, KeyGenerationMethod, ServerPort;
};

template <class V> void Fields(V& v, PkcsEchoBlockData& r) {
  v.Text("devicePublicKeyLabel", r.DevicePublicKeyLabel);
  v.Text("devicePrivateKeyLabel", r.DevicePrivateKeyLabel);
  v.Text("deviceCertificateLabel", r.DeviceCertificateLabel);
  v.Text("preProvisionedECPublicKeyLabel", r.PreProvisionedECPublicKeyLabel);
  v.Text("preProvisionedECPrivateKeyLabel", r.PreProvisionedECPrivateKeyLabel);
  v.Text("preProvisionedECCerticiateLabel", r.PreProvisionedECCerticiateLabel);
  v.Text("preProvisionedRSAPublicKeyLabel", r.PreProvisionedRSAPublicKeyLabel);
  v.Text("preProvisionedRSAPrivateKeyLabel", r.PreProvisionedRSAPrivateKeyLabel);
  v.Text("preProvisionedRSACerticiateLabel", r.PreProvisionedRSACerticiateLabel);
  v.Text("codeVerifyLabel", r.CodeVerifyLabel);
  v.Text("jitpCertLabel", r.JitpCertLabel);
  v.Text("rootCertLabel", r.RootCertLabel);
  v.Text("keyGenerationMethod", r.KeyGenerationMethod);
  v.OptInt("serverPort", r.ServerPort, Absent::Null);
}
template <class V> void Fields(V& v, PkcsEchoBlockError& r) {
  v.Text("devicePublicKeyLabel", r.DevicePublicKeyLabel);
  v.Text("devicePrivateKeyLabel", r.DevicePrivateKeyLabel);
  v.Text("deviceCertificateLabel", r.DeviceCertificateLabel);
  v.Text("onboardImportError", r.OnboardImportError);
  v.Text("preProvisionedECPublicKeyLabel", r.PreProvisionedECPublicKeyLabel);
  v.Text("preProvisionedECPrivateKeyLabel", r.PreProvisionedECPrivateKeyLabel);
  v.Text("preProvisionedECCerticiateLabel", r.PreProvisionedECCerticiateLabel);
  v.Text("preECError", r.PreECError);
  v.Text("preProvisionedRSAPublicKeyLabel", r.PreProvisionedRSAPublicKeyLabel);
  v.Text("preProvisionedRSAPrivateKeyLabel", r.PreProvisionedRSAPrivateKeyLabel);
  v.Text("preProvisionedRSACerticiateLabel", r.PreProvisionedRSACerticiateLabel);
  v.Text("preRSAError", r.PreRSAError);
  v.Text("codeVerifyLabel", r.CodeVerifyLabel);
  v.Text("jitpCertLabel", r.JitpCertLabel);
  v.Text("rootCertLabel", r.RootCertLabel);
  v.Text("keyGenerationMethod", r.KeyGenerationMethod);
  v.Text("serverPort", r.ServerPort);
}

class PkcsEchoBlock : public BlockOf<PkcsEchoBlockData> {
 public:
  std::vector<file::Type> Files() const override { return {file::Type::UserdataZlkType}; }
  void FromFiles(file::Files& files) override;
  void ToFiles(file::Files& files) override;
  Validation Validate() const override;
};

// The repository block.
struct ToolData {
  std::string ToolName, ToolVersion;
  std::optional<std::vector<std::string>> ToolCommands;
};
struct ToolDataError {
  std::string ToolName, ToolVersion, ToolCommandsList;
  std::optional<std::vector<std::string>> ToolCommands;
};
struct RepoBlockData {
  std::string SourcePath, TestParamConfigPath, TestExecutionConfigPath, ZelkosVersion;
  ToolData BuildTool;
  std::optional<int64_t> TestStartDelay;
  ToolData FlashTool;
};
struct RepoBlockError {
  std::string SourcePath, TestParamConfigPath, TestExecutionConfigPath, ZelkosVersion;
  ToolDataError BuildTool;
  std::string TestStartDelay;
  ToolDataError FlashTool;
};

template <class V> void Fields(V& v, ToolData& r) {
  v.Text("toolName", r.ToolName);
  v.Text("toolVersion", r.ToolVersion);
  v.Strings("toolCommands", r.ToolCommands);
}
template <class V> void Fields(V& v, ToolDataError& r) {
  v.Text("toolName", r.ToolName);
  v.Text("toolVersion", r.ToolVersion);
  v.Text("toolCommandsList", r.ToolCommandsList);
  v.Strings("toolCommands", r.ToolCommands);
}
template <class V> void Fields(V& v, RepoBlockData& r) {
  v.Text("sourcePath", r.SourcePath);
  v.Text("testParamConfigPath", r.TestParamConfigPath);
  v.Text("testExecutionConfigPath", r.TestExecutionConfigPath);
  v.Text("zelkosVersion", r.ZelkosVersion);
  v.Record("buildTool", r.BuildTool);
  v.OptInt("testStartDelay", r.TestStartDelay, Absent::Null);
  v.Record("flashTool", r.FlashTool);
}
template <class V> void Fields(V& v, RepoBlockError& r) {
  v.Text("sourcePath", r.SourcePath);
  v.Text("testParamConfigPath", r.TestParamConfigPath);
  v.Text("testExecutionConfigPath", r.TestExecutionConfigPath);
  v.Text("zelkosVersion", r.ZelkosVersion);
  v.Record("buildTool", r.BuildTool);
  v.Text("testStartDelay", r.TestStartDelay);
  v.Record("flashTool", r.FlashTool);
}

class RepoBlock : public BlockOf<RepoBlockData> {
 public:
  std::vector<file::Type> Files() const override { return {file::Type::UserdataZlkType}; }
  void FromFiles(file::Files& files) override;
  void ToFiles(file::Files& files) override;
  Validation Validate() const override;
};

}  // namespace karrowind::config::block::zlk
