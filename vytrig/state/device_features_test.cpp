// The feature-value rules, the lower-casing they compare with, the tests of
// the secure-element files and the message texts of the Qavn checks.
#include "vytrig/state/device_features.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"

namespace vytrig::state {
namespace {

using device::types::DevicePoolFeature;

DevicePoolFeature F(std::string name, std::string value) {
  DevicePoolFeature f;
  f.Name = std::move(name);
  f.Value = std::move(value);
  return f;
}

TEST(DeviceFeaturesTest, LowerCasingIsUnicode) {
  EXPECT_EQ(ToLower("OnBoard"), "onboard");
  EXPECT_EQ(ToLower("ÉCRAN ÀÖ"), "écran àö");
  EXPECT_EQ(ToLower("ΣΑΣ"), "σασ");
  EXPECT_EQ(ToLower("\u212A"), "k") << "the Kelvin sign lower-cases to k";
  EXPECT_EQ(ToLower("TCP/IP-2"), "tcp/ip-2");
  EXPECT_EQ(ToLower(std::string("A\xff\xc3" "B", 4)), std::string("a\xff\xc3" "b", 4)) << "stray bytes stay";
  EXPECT_EQ(ToLower(""), "");
}

TEST(DeviceFeaturesTest, ValueRules) {
  struct Case {
    const char* rule;
    std::function<bool(const DevicePoolFeature&)> check;
    std::vector<std::string> accepted, refused;
  };
  const Case cases[] = {
      {"yes or no", validateFeatureValuesOfYesOrNo, {"yes", "No", "YES"}, {"", "y", "true", "yes "}},
      {"ec, rsa or both", validateFeatureValuesOfEcOrRSAorBoth, {"ecc", "RSA", "Both", "no"}, {"ec", "", "ecdsa"}},
      {"import, onboard or no",
       validateSecureElementValuesOfImportOrOnboardOrNo,
       {"import", "Onboard", "both", "NO"},
       {"", "on-board", "yes"}},
      {"yes or no over SSH",
       [](const DevicePoolFeature& f) { return validateFeatureValuesOfYesOrNoDockerNo(f, "ssh"); },
       {"yes", "No"},
       {"", "maybe"}},
      {"only no in a container",
       [](const DevicePoolFeature& f) { return validateFeatureValuesOfYesOrNoDockerNo(f, "docker"); },
       {"no", "NO"},
       {"yes", ""}},
      {"modes over SSH",
       [](const DevicePoolFeature& f) { return validateMlFennixContainerizationModeValues(f, "ssh"); },
       {"both", "Container", "process"},
       {"", "threads"}},
      {"only process in a container",
       [](const DevicePoolFeature& f) { return validateMlFennixContainerizationModeValues(f, "docker"); },
       {"process", "Process"},
       {"container", "both", ""}},
      {"frameworks",
       validateMLFrameworkValues,
       {"mxnet", "TensorFlow", "quvar", "mxnet,quvar", "my-tensorflow-2", "No", "no mxnet"},
       {"", "pytorch", "none", "no "}},
  };
  for (const auto& c : cases) {
    for (const auto& v : c.accepted) EXPECT_TRUE(c.check(F("x", v))) << c.rule << ": " << v;
    for (const auto& v : c.refused) EXPECT_FALSE(c.check(F("x", v))) << c.rule << ": " << v;
  }
}

TEST(DeviceFeaturesTest, FeatureMapKeepsTheLaterOfTwoNames) {
  device::types::DevicePool pool;
  pool.Features = {F("WIFI", "yes"), F("OTA", "no"), F("WIFI", "no"), F("wifi", "yes")};
  auto m = makeFeatureMap(pool);
  ASSERT_EQ(m.size(), 3u) << "names are compared exactly";
  EXPECT_EQ(m.at("WIFI"), &pool.Features[2]);
  EXPECT_EQ(m.at("wifi")->Value, "yes");
}

TEST(DeviceFeaturesTest, RedundantCharacters) {
  EXPECT_EQ(removeRedundentChars("a b\r\nc\nd\te\rf"), "abcd\te\rf");
  EXPECT_EQ(removeRedundentChars("a\r \nb"), "ab") << "blanks go first, then the pair they split";
  EXPECT_EQ(removeRedundentChars("\r\r\n\n"), "\r");
}

TEST(DeviceFeaturesTest, SecureElementFileContent) {
  constexpr const char* kBadKey = "ECDSA public key ascii hex is invalid";
  constexpr const char* kBadCert = "device certificate is not in PEM format";
  using Check = base::Status (*)(const std::string&);
  const Check key = isSizeCorrectForRawECDSA256PublicKeyAsciiHex;
  const Check cert = isDeviceCertValid;
  struct Case {
    Check check;
    std::string content;
    const char* error;  // null: accepted
  };
  const Case cases[] = {
      {key, std::string(133, 'a'), kBadKey},
      {key, std::string(134, 'a'), nullptr},
      {key, std::string(130, 'a') + "\t\t\t\t", nullptr},  // tabs count
      {key, std::string(67, 'a') + "\r\n" + std::string(67, 'b') + "  \n", nullptr},
      {key, std::string(642, 'f'), nullptr},
      {key, std::string(643, 'f'), kBadKey},
      {key, std::string(700, ' ') + std::string(140, '0'), nullptr},
      {key, "", kBadKey},
      {cert, "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n", nullptr},
      {cert, "junk -END CERTIFICATE- junk", nullptr},
      {cert, "x-BEGIN CERTIFICATE-", nullptr},
      {cert, "BEGIN CERTIFICATE", kBadCert},
      {cert, "-----BEGIN PUBLIC KEY-----\n", kBadCert},
      {cert, std::string("\x00\xff-BEGIN CERTIFICATE-", 22), nullptr},
      {cert, "", kBadCert},
  };
  base::testing::TempDir dir;
  int i = 0;
  for (const auto& c : cases) {
    auto st = c.check(dir.Write("file" + std::to_string(i++), c.content));
    if (c.error) {
      ASSERT_FALSE(st) << c.content;
      EXPECT_EQ(st.error().What(), c.error);
    } else {
      EXPECT_TRUE(st) << c.content << ": " << st.error().What();
    }
  }
  for (Check check : {key, cert}) {
    auto missing = check(dir / "absent");
    ASSERT_FALSE(missing);
    EXPECT_THAT(missing.error().What(), ::testing::HasSubstr("absent"));
  }
}

TEST(DeviceFeaturesTest, FileAndNotFolder) {
  base::testing::TempDir dir;
  auto file = dir.Write("key.hex", "00");
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_TRUE(isFileAndNotDir(file));
  EXPECT_TRUE(isFileAndNotDir(dir / "pipe")) << "any entry but a folder";
  EXPECT_FALSE(isFileAndNotDir(dir.Path()));
  EXPECT_FALSE(isFileAndNotDir(dir / "absent"));
  EXPECT_FALSE(isFileAndNotDir(file + "/below"));
  EXPECT_FALSE(isFileAndNotDir(""));
  // A pipe passes the path test but is never read (a read would wait for a writer).
  auto st = isSizeCorrectForRawECDSA256PublicKeyAsciiHex(dir / "pipe");
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().What(), ::testing::HasSubstr("not a regular file"));
}

TEST(DeviceFeaturesTest, QavnMessageTexts) {
  EXPECT_EQ(invalidQavnMlFennixContainerizationMode("docker", nullptr),
            "Feature 'mlFennixContainerizationMode' is required for ml feature tests. Please provide the following "
            "values in device.json: [process]");
  EXPECT_EQ(invalidQavnMlFennixContainerizationMode("ssh", nullptr),
            "Feature 'mlFennixContainerizationMode' is required for ml feature tests. Please provide one of the "
            "following values in device.json: [container, process, both]");
  auto mode = F("mlFennixContainerizationMode", "Both");
  EXPECT_EQ(invalidQavnMlFennixContainerizationMode("docker", &mode),
            "Invalid value 'Both' for feature 'mlFennixContainerizationMode'. Please provide the following values in "
            "device.json: [process]");
  EXPECT_EQ(invalidQavnFeatureMessage("docker", F("docker", "yes")),
            "Invalid value 'yes' for feature 'docker'. Please provide the following values in device.json: [no]");
  EXPECT_EQ(invalidQavnFeatureMessage("ssh", F("container", "sure")),
            "Invalid value 'sure' for feature 'container'. Please provide one of the following values in "
            "device.json: [yes, no]");
  EXPECT_EQ(invalidQavnFeatureMessage("docker", F("streamManagement", "maybe")),
            "Invalid value 'maybe' for feature 'streamManagement'. Please provide one of the following values in "
            "device.json: [yes, no]");
}

}  // namespace
}  // namespace vytrig::state
