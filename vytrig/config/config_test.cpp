#include "vytrig/config/config.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "vytrig/logger/logger.h"

namespace vytrig::config {
namespace {

base::Result<nlohmann::json> AcceptAll(std::string_view bytes) { return nlohmann::json::parse(bytes); }

constexpr const char* kValid = R"({
  "log": {"location": "../logs"},
  "configFiles": {"root": "../configs", "device": "../configs/device.json"},
  "testPath": "../tests",
  "reportPath": "../results",
  "auth": {"method": "file", "credentials": {"profile": "default"}},
  "kezRegion": "us-west-2",
  "vytRootPath": "/somewhere/else"
})";

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger::ResetForTesting();
    sink = std::make_shared<logger::MemorySink>();
    logger::SetDefaultLogger(sink);
  }
  void TearDown() override { logger::ResetForTesting(); }
  std::string Write(const std::string& content) { return tmp.Write("install/configs/config.json", content); }
  std::string ExeDir() { return tmp / "install/bin"; }
  base::testing::TempDir tmp;
  std::shared_ptr<logger::MemorySink> sink;
};

TEST_F(ConfigTest, PathsBecomeAbsoluteAgainstExecutableFolder) {
  Write(kValid);
  Loader loader(AcceptAll, "4.9.0");
  auto c = loader.Instance(ExeDir());
  ASSERT_TRUE(c) << c.error().What();
  const auto& cfg = **c;
  EXPECT_EQ(cfg.TestPath, tmp / "install/tests");
  EXPECT_EQ(cfg.ReportPath, tmp / "install/results");
  EXPECT_EQ(cfg.CertificatePath, ExeDir());
  EXPECT_EQ(cfg.ConfigFiles->Device, tmp / "install/configs/device.json");
  EXPECT_EQ(cfg.Log->Location, tmp / "install/logs");
  EXPECT_EQ(cfg.VytRootPath, tmp / "install");
  EXPECT_EQ(cfg.Version->Text(), "4.9.0");
  EXPECT_EQ(cfg.AuthInfo->Creds.Profile, "default");
  EXPECT_EQ(cfg.TimeoutMultiplier, 1.0);
}

TEST_F(ConfigTest, AbsolutePathStaysAndMultiplierFloor) {
  struct Case {
    const char* name;
    std::string extra;
    double wantMultiplier;
  };
  const Case cases[] = {
      {"absent", "", 1.0},
      {"below one", R"(, "timeoutMultiplier": 0.5)", 1.0},
      {"kept", R"(, "timeoutMultiplier": 2.5)", 2.5},
  };
  for (const auto& c : cases) {
    Write(std::string(R"({"log":{"location":"/var/log/vyt"},"configFiles":{"device":"d.json"},"testPath":"/data/tests",)"
                      R"("reportPath":"r","auth":{"method":"environment"})") + c.extra + "}");
    Loader loader(AcceptAll, "4.9.0");
    auto cfg = loader.Instance(ExeDir());
    ASSERT_TRUE(cfg) << c.name;
    EXPECT_EQ((*cfg)->TimeoutMultiplier, c.wantMultiplier) << c.name;
    EXPECT_EQ((*cfg)->TestPath, "/data/tests");
    EXPECT_EQ((*cfg)->Log->Location, "/var/log/vyt");
  }
}

TEST_F(ConfigTest, SecondInstanceReturnsSameRecordUntilReload) {
  std::string path = Write(kValid);
  Loader loader(AcceptAll, "4.9.0");
  auto first = *loader.Instance(ExeDir());
  Write(std::string(kValid).replace(std::string(kValid).find("us-west-2"), 9, "eu-north-1"));
  auto again = *loader.Instance(ExeDir());
  EXPECT_EQ(first, again);
  EXPECT_EQ(again->KezRegion, "us-west-2");
  auto reloaded = *loader.Instance(ExeDir(), true);
  EXPECT_EQ(reloaded, first);
  EXPECT_EQ(first->KezRegion, "eu-north-1");
}

TEST_F(ConfigTest, Failures) {
  struct Case {
    const char* name;
    std::optional<std::string> content;
    Loader::Validator validator;
    std::string version;
    std::string wantError;
    std::string wantLog;
  };
  auto reject = [](std::string_view) -> base::Result<nlohmann::json> { return base::Fail("schema says no"); };
  const Case cases[] = {
      {"missing file", std::nullopt, AcceptAll, "4.9.0", "no such file or directory", "Config JSON file does not exist"},
      {"invalid", kValid, reject, "4.9.0", "schema says no", "config.json file is not valid err=schema says no"},
      {"wrong type", R"({"testPath": 5})", AcceptAll, "4.9.0", "cannot read number into field Config.testPath",
       "Unable to unmarshal config JSON file"},
      {"two-part version", kValid, AcceptAll, "4.9", "major, minor, and patch versions are not in the version file",
       "Unable to retrieve Kez Qorin Vytrig version"},
  };
  for (const auto& c : cases) {
    base::testing::TempDir dir;
    if (c.content) dir.Write("configs/config.json", *c.content);
    Loader loader(c.validator, c.version);
    auto cfg = loader.Instance(dir / "bin");
    ASSERT_FALSE(cfg) << c.name;
    EXPECT_NE(cfg.error().What().find(c.wantError), std::string::npos) << c.name << ": " << cfg.error().What();
    EXPECT_NE(sink->Text().find(c.wantLog), std::string::npos) << c.name << ": " << sink->Text();
    // A failed first load leaves nothing behind: the next call fails again.
    EXPECT_FALSE(loader.Instance(dir / "bin")) << c.name;
  }
}

TEST_F(ConfigTest, KeysMatchWithoutRegardToCase) {
  Config c;
  ASSERT_TRUE(DecodeInto(nlohmann::json::parse(R"({"TESTPATH":"x","Auth":{"METHOD":"file"}})"), c));
  EXPECT_EQ(c.TestPath, "x");
  EXPECT_EQ(c.AuthInfo->Method, "file");
  ASSERT_TRUE(DecodeInto(nlohmann::json::parse(R"({"TESTPATH":"variant","testPath":"exact","auth":null})"), c));
  EXPECT_EQ(c.TestPath, "exact");
  EXPECT_FALSE(c.AuthInfo) << "null takes the record away";
}

TEST(SplitVersionTest, ExactlyThreeParts) {
  EXPECT_TRUE(SplitVersion("4.9.0"));
  EXPECT_TRUE(SplitVersion("1..2"));
  EXPECT_FALSE(SplitVersion("4.9"));
  EXPECT_FALSE(SplitVersion("4.9.0.1"));
}

}  // namespace
}  // namespace vytrig::config

namespace vytrig::config {
namespace {

TEST(ConfigSchemaTest, AuthForms) {
  struct Case {
    const char* name;
    std::string auth;
    bool ok;
  };
  const Case cases[] = {
      {"environment", R"({"method":"environment"})", true},
      {"file with profile", R"({"method":"file","credentials":{"profile":"p"}})", true},
      {"file without credentials", R"({"method":"file"})", false},
      {"token", R"({"method":"token"})", false},
  };
  for (const auto& c : cases) {
    base::testing::TempDir dir;
    dir.Write("configs/config.json", R"({"log":{"location":"l"},"configFiles":{"device":"d"},"testPath":"t",)"
                                     R"("reportPath":"r","auth":)" + c.auth + "}");
    Loader loader;
    auto got = loader.Instance(dir / "bin");
    EXPECT_EQ(got.has_value(), c.ok) << c.name << (got ? "" : ": " + got.error().What());
  }
}

}  // namespace
}  // namespace vytrig::config
