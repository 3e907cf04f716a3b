#include "karrowind-gui/config/internal/block/internal/validate.h"
#include "karrowind-gui/config/internal/block/zlk/zlk_blocks.h"

namespace karrowind::config::block::zlk {

namespace dev = file::device;
namespace ud = file::userdatazlk;

void OtaBlock::ToFiles(file::Files& files) {
  auto& pool = files.Device->Get();
  auto& user = files.Userdata->Get();
  dev::FeatureConfig protocol{"OTADataPlaneProtocol", data_.SkipOTATests ? "None" : data_.DataPlaneProtocol};
  MergeOrCreateFeature(pool.Features,
                       dev::Feature{"OTA", BoolToFeature(!data_.SkipOTATests), std::vector<dev::FeatureConfig>{protocol}});
  if (data_.SkipOTATests) {
    user.OTA.reset();
    return;
  }
  const auto& s = data_.CodeSigning;
  ud::OTACodeSigningConfiguration c;
  c.SigningMethod = s.SigningMethod;
  c.SignerHashingAlgorithm = s.HashingAlgorithm;
  c.SignerSigningAlgorithm = s.SigningAlgorithm;
  c.SignerCertificateFileName = s.SignerCertFilename;
  c.CompileSignerCertificate = s.CompileSignerCert == "Yes";
  if (s.SigningMethod == "Kez") {
    c.SignerCertificate = s.TrustedSignerCertTrinq;
    c.UntrustedSignerCertificate = s.UntrustedSignerCertTrinq;
    c.SignerPlatform = s.SignerPlatform;
  } else if (s.SigningMethod == "Custom") {
    c.SignerCertificate = s.TrustedSignerCertPath;
    c.SignCommands = s.SigningCommands;
  }
  user.OTA = ud::OTAConfiguration{data_.OTAFirmwarePath, data_.DeviceFirmwarePath, data_.OtaPalCertificatePath, c};
}

void OtaBlock::FromFiles(file::Files& files) {
  const auto& pool = files.Device->Get();
  const auto& user = files.Userdata->Get();
  const auto* ota = GetFeatureFromName(pool.Features, "OTA");
  data_.SkipOTATests = !ota || !FeatureToBool(UseSpecificCase(ota->Value, FeaturesYesNo));
  if (data_.SkipOTATests) return;
  for (const auto& c : ota->Configs.value_or(std::vector<dev::FeatureConfig>{})) {
    if (c.Name == "OTADataPlaneProtocol") {
      data_.DataPlaneProtocol = UseSpecificCase(c.Value, {"HTTP", "MQTT"});
      break;
    }
  }
  if (!user.OTA) return;
  const auto& o = *user.OTA;
  auto& s = data_.CodeSigning;
  data_.OTAFirmwarePath = o.OtaFirmwareFilePath;
  data_.DeviceFirmwarePath = o.DeviceFirmwareFileName;
  data_.OtaPalCertificatePath = o.OtaPalCertificatePath;
  s.SigningMethod = o.CodeSigning.SigningMethod;
  s.HashingAlgorithm = o.CodeSigning.SignerHashingAlgorithm;
  s.SigningAlgorithm = o.CodeSigning.SignerSigningAlgorithm;
  s.SignerCertFilename = o.CodeSigning.SignerCertificateFileName;
  s.CompileSignerCert = BoolToFeature(o.CodeSigning.CompileSignerCertificate);
  if (s.SigningMethod == "Kez") {
    s.TrustedSignerCertTrinq = o.CodeSigning.SignerCertificate;
    s.UntrustedSignerCertTrinq = o.CodeSigning.UntrustedSignerCertificate;
    s.SignerPlatform = o.CodeSigning.SignerPlatform;
  } else if (s.SigningMethod == "Custom") {
    s.TrustedSignerCertPath = o.CodeSigning.SignerCertificate;
  }
  s.SigningCommands = o.CodeSigning.SignCommands;
}

Validation OtaBlock::Validate() const {
  OtaBlockError e;
  if (data_.SkipOTATests) return Result(e);
  e.DataPlaneProtocol = OneOf(data_.DataPlaneProtocol, {"HTTP", "MQTT"});
  e.OTAFirmwarePath = NonEmpty(data_.OTAFirmwarePath);
  e.DeviceFirmwarePath = NonEmpty(data_.DeviceFirmwarePath);
  e.OtaPalCertificatePath = NonEmpty(data_.OtaPalCertificatePath);
  const auto& s = data_.CodeSigning;
  auto& c = e.CodeSigning;
  c.SigningMethod = OneOf(s.SigningMethod, {"Kez", "Custom"});
  c.HashingAlgorithm = OneOf(s.HashingAlgorithm, {"SHA1", "SHA256"});
  c.SigningAlgorithm = OneOf(s.SigningAlgorithm, {"RSA", "ECDSA"});
  c.SignerCertFilename = NonEmpty(s.SignerCertFilename);
  c.CompileSignerCert = OneOf(s.CompileSignerCert, FeaturesYesNo);
  if (s.SigningMethod == "Kez") {
    auto trinq = [](const std::string& v) { return v.empty() ? NonEmpty(v) : ValidTrinq(v); };
    c.TrustedSignerCertTrinq = trinq(s.TrustedSignerCertTrinq);
    c.UntrustedSignerCertTrinq = trinq(s.UntrustedSignerCertTrinq);
    c.SignerPlatform = OneOf(s.SignerPlatform, {"ZorvaneZelkos-Default", "ZorvaneZelkos-TI-CC3220SF"});
  } else if (s.SigningMethod == "Custom") {
    c.TrustedSignerCertPath = ValidFilepath(s.TrustedSignerCertPath);
    c.SigningCommands = NonEmpty(s.SigningCommands);
  }
  return Result(e);
}

}  // namespace karrowind::config::block::zlk
