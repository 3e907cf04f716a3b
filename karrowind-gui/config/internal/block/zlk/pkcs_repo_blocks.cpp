#include "karrowind-gui/config/internal/block/internal/validate.h"
#include "karrowind-gui/config/internal/block/zlk/zlk_blocks.h"

namespace karrowind::config::block::zlk {

namespace ud = file::userdatazlk;

void PkcsEchoBlock::ToFiles(file::Files& files) {
  auto& user = files.Userdata->Get();
  const auto& d = data_;
  user.EchoServer = ud::EchoServerConfiguration{d.KeyGenerationMethod, d.ServerPort.value_or(defaultEchoServerPort)};
  ud::PKCS11LabelConfiguration l;
  l.DeviceCertificateLABEL = d.DeviceCertificateLabel;
  l.DevicePublicKeyLABEL = d.DevicePublicKeyLabel;
  l.DevicePrivateKeyLABEL = d.DevicePrivateKeyLabel;
  l.PreProvisionedECDeviceCertificateLABEL = d.PreProvisionedECCerticiateLabel;
  l.PreProvisionedECDevicePublicKeyLABEL = d.PreProvisionedECPublicKeyLabel;
  l.PreProvisionedECDevicePrivateKeyLABEL = d.PreProvisionedECPrivateKeyLabel;
  l.PreProvisionedRSADeviceCertificateLABEL = d.PreProvisionedRSACerticiateLabel;
  l.PreProvisionedRSADevicePublicKeyLABEL = d.PreProvisionedRSAPublicKeyLabel;
  l.PreProvisionedRSADevicePrivateKeyLABEL = d.PreProvisionedRSAPrivateKeyLabel;
  l.CodeVerifyKeyLABEL = d.CodeVerifyLabel;
  l.JITPCertificateLABEL = d.JitpCertLabel;
  l.RootCertificateLABEL = d.RootCertLabel;
  user.PKCS11Labels = l;
}

void PkcsEchoBlock::FromFiles(file::Files& files) {
  const auto& user = files.Userdata->Get();
  auto& d = data_;
  if (user.EchoServer) {
    d.KeyGenerationMethod = user.EchoServer->KeyGenerationMethod;
    d.ServerPort = user.EchoServer->ServerPort;
  }
  if (!user.PKCS11Labels) return;
  const auto& l = *user.PKCS11Labels;
  d.DeviceCertificateLabel = l.DeviceCertificateLABEL;
  d.DevicePublicKeyLabel = l.DevicePublicKeyLABEL;
  d.DevicePrivateKeyLabel = l.DevicePrivateKeyLABEL;
  d.PreProvisionedECCerticiateLabel = l.PreProvisionedECDeviceCertificateLABEL;
  d.PreProvisionedECPublicKeyLabel = l.PreProvisionedECDevicePublicKeyLABEL;
  d.PreProvisionedECPrivateKeyLabel = l.PreProvisionedECDevicePrivateKeyLABEL;
  d.PreProvisionedRSACerticiateLabel = l.PreProvisionedRSADeviceCertificateLABEL;
  d.PreProvisionedRSAPublicKeyLabel = l.PreProvisionedRSADevicePublicKeyLABEL;
  d.PreProvisionedRSAPrivateKeyLabel = l.PreProvisionedRSADevicePrivateKeyLABEL;
  d.CodeVerifyLabel = l.CodeVerifyKeyLABEL;
  d.JitpCertLabel = l.JITPCertificateLABEL;
  d.RootCertLabel = l.RootCertificateLABEL;
}

namespace {

// Checks one set of three labels: all or none. True when all are given.
bool LabelSet(const std::string* const (&labels)[3], std::string* const (&messages)[3]) {
  int given = 0;
  for (const auto* l : labels) given += l->empty() ? 0 : 1;
  if (given > 0) {
    for (int i = 0; i < 3; ++i) *messages[i] = NonEmpty(*labels[i]);
  }
  return given == 3;
}

}  // namespace

Validation PkcsEchoBlock::Validate() const {
  const auto& d = data_;
  PkcsEchoBlockError e;
  bool onboard = LabelSet({&d.DevicePublicKeyLabel, &d.DevicePrivateKeyLabel, &d.DeviceCertificateLabel},
                          {&e.DevicePublicKeyLabel, &e.DevicePrivateKeyLabel, &e.DeviceCertificateLabel});
  bool ec = LabelSet({&d.PreProvisionedECPublicKeyLabel, &d.PreProvisionedECPrivateKeyLabel,
                      &d.PreProvisionedECCerticiateLabel},
                     {&e.PreProvisionedECPublicKeyLabel, &e.PreProvisionedECPrivateKeyLabel,
                      &e.PreProvisionedECCerticiateLabel});
  bool rsa = LabelSet({&d.PreProvisionedRSAPublicKeyLabel, &d.PreProvisionedRSAPrivateKeyLabel,
                       &d.PreProvisionedRSACerticiateLabel},
                      {&e.PreProvisionedRSAPublicKeyLabel, &e.PreProvisionedRSAPrivateKeyLabel,
                       &e.PreProvisionedRSACerticiateLabel});
  (void)LabelSet({&d.CodeVerifyLabel, &d.JitpCertLabel, &d.RootCertLabel},
                 {&e.CodeVerifyLabel, &e.JitpCertLabel, &e.RootCertLabel});
  if (!onboard && !ec && !rsa) {
    e.OnboardImportError = e.PreECError = e.PreRSAError =
        "One or more sets of labels [Onboard or Import, Pre-provisioned EC, Pre-Provisioned RSA] needs to be "
        "provided.";
  }
  e.KeyGenerationMethod = OneOf(d.KeyGenerationMethod, {"EC", "RSA"});
  if (d.ServerPort) e.ServerPort = Between(*d.ServerPort, portMin, portMax);
  return Result(e);
}

namespace {

ud::Tool toolToFile(const ToolData& t) {
  return ud::Tool{t.ToolName, t.ToolVersion, t.ToolCommands.value_or(std::vector<std::string>{})};
}

ToolData toolFromFile(const ud::Tool& t) {
  return ToolData{t.Name, t.Version, t.Commands.value_or(std::vector<std::string>{})};
}

ToolDataError validateTool(const ToolData& t) {
  ToolDataError e;
  e.ToolName = NonEmpty(t.ToolName);
  const auto commands = t.ToolCommands.value_or(std::vector<std::string>{});
  if (commands.empty()) e.ToolCommandsList = "At least one command is required.";
  e.ToolCommands.emplace();
  for (const auto& c : commands) e.ToolCommands->push_back(NonEmpty(c));
  return e;
}

}  // namespace

void RepoBlock::ToFiles(file::Files& files) {
  auto& user = files.Userdata->Get();
  user.SourcePath = data_.SourcePath;
  user.TestParamConfigPath = data_.TestParamConfigPath;
  user.TestExecutionConfigPath = data_.TestExecutionConfigPath;
  user.ZelkosVersion = data_.ZelkosVersion;
  user.BuildTool = toolToFile(data_.BuildTool);
  user.FlashTool = toolToFile(data_.FlashTool);
  user.TestStartDelayMS = data_.TestStartDelay;
}

void RepoBlock::FromFiles(file::Files& files) {
  const auto& user = files.Userdata->Get();
  data_.SourcePath = user.SourcePath;
  data_.TestParamConfigPath = user.TestParamConfigPath;
  data_.TestExecutionConfigPath = user.TestExecutionConfigPath;
  data_.ZelkosVersion = user.ZelkosVersion;
  data_.BuildTool = toolFromFile(user.BuildTool);
  data_.FlashTool = toolFromFile(user.FlashTool);
  data_.TestStartDelay = user.TestStartDelayMS;
}

Validation RepoBlock::Validate() const {
  RepoBlockError e;
  e.SourcePath = ValidFilepath(data_.SourcePath);
  e.TestParamConfigPath = ValidFilepathCanHavePlaceholders(data_.TestParamConfigPath);
  e.TestExecutionConfigPath = ValidFilepathCanHavePlaceholders(data_.TestExecutionConfigPath);
  e.ZelkosVersion = NonEmpty(data_.ZelkosVersion);
  e.BuildTool = validateTool(data_.BuildTool);
  e.FlashTool = validateTool(data_.FlashTool);
  if (data_.TestStartDelay) e.TestStartDelay = Between(*data_.TestStartDelay, 0, 30000);
  return Result(e);
}

}  // namespace karrowind::config::block::zlk
