// Backup and regeneration of an installation's configuration files from a
// suite's templates, and the reload of "config.json", on a throw-away
// installation whose runner is this test.
#include <filesystem>
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/exepath/exepath.h"
#include "base/testing/file_size_limit.h"
#include "base/testing/file_tree.h"
#include "base/testing/temp_dir.h"
#include "vytrig/updater/updater.h"

namespace vytrig::updater {
namespace {

namespace fs = std::filesystem;
using base::testing::FileTree;
using nlohmann::json;

constexpr const char* kConfig = R"({"log":{"location":"../logs"},"testPath":"../tests","reportPath":"../results",
 "configFiles":{"root":"../configs","device":"../configs/device.json"},"auth":{"method":"environment"}})";
constexpr const char* kDevice = R"([{"id":"pool","sku":"board","devices":[{"id":"d1","connectivity":{"protocol":"no-op"}}]}])";
constexpr const char* kResource = R"([{"id":"rp","features":[{"name":"F"}],"devices":[]}])";
constexpr const char* kUserData = R"({"zelkosVersion":"202406.00","sdkConfiguration":{"name":"n"}})";

ConfigFileData OldTemplates() {
  return {R"([{"id":"","sku":"","devices":[{"id":"","connectivity":{"protocol":""}}]}])",
          R"({"log":{"location":""},"testPath":"","reportPath":"","configFiles":{"root":"","device":""},"auth":{"method":""}})",
          R"([{"id":"","features":[{"name":""}],"devices":[]}])",
          R"({"zelkosVersion":"","sdkConfiguration":{"name":"","version":""}})"};
}

ConfigFileData NewTemplates() {
  return {R"([{"id":"","sku":"","features":[],"devices":[{"id":"","connectivity":{"protocol":""}}]}])",
          R"({"log":{"location":""},"testPath":"","reportPath":"","configFiles":{"root":"","device":""},
              "auth":{"method":"file","credentials":{"profile":"default"}},"kezRegion":"us-west-2"})",
          R"([{"id":"","features":[{"name":"","version":"1.0"}],"devices":[]}])",
          R"({"zelkosVersion":"","sdkConfiguration":{"name":"","version":""},"otaBucket":""})"};
}

class Regeneration : public ::testing::Test {
 protected:
  void SetUp() override {
    base::exepath::SetExecutablePathForTesting(tmp / "install/bin/vytrig");
    tmp.Write("install/configs/config.json", kConfig);
    tmp.Write("install/configs/device.json", kDevice);
    tmp.Write("install/configs/resource.json", kResource);
    tmp.Write("install/configs/userdata.json", kUserData);
    tmp.Write("install/configs/second-userdata.json", "{}");
  }
  void TearDown() override { base::exepath::SetExecutablePathForTesting(""); }

  std::string Configs() const { return tmp / "install/configs"; }
  json Read(const std::string& name) const { return json::parse(base::testing::ReadFile(Configs() + "/" + name)); }
  // The one backup folder's name, or "".
  std::string OnlyBackup() const {
    std::vector<std::string> names;
    if (fs::exists(Configs() + "/config_backup")) {
      for (auto& e : fs::directory_iterator(Configs() + "/config_backup")) names.push_back(e.path().filename());
    }
    return names.size() == 1 ? names[0] : "";
  }

  base::testing::TempDir tmp;
  TestSuiteUpdaterUtils utils{nullptr};
};

TEST_F(Regeneration, MigratesTheFourFilesAndKeepsABackup) {
  auto original = FileTree(Configs());
  auto st = utils.GenerateNewConfigFiles(NewTemplates(), OldTemplates(), "Zlk_1.0.0", "userdata.json",
                                         tmp / "install/configs/device.json");
  ASSERT_TRUE(st) << st.error().What();

  std::string backup = OnlyBackup();
  ASSERT_EQ(backup.size(), std::string("Zlk_1.0.0_2024-01-31-23-59-59").size()) << backup;
  EXPECT_TRUE(backup.starts_with("Zlk_1.0.0_20")) << backup;
  EXPECT_EQ(FileTree(Configs() + "/config_backup/" + backup), original);

  EXPECT_EQ(Read("config.json"),
            json::parse(R"({"log":{"location":"../logs"},"testPath":"../tests","reportPath":"../results",
              "configFiles":{"root":"../configs","device":"../configs/device.json"},
              "auth":{"method":"environment"},"kezRegion":"us-west-2"})"));
  EXPECT_EQ(Read("device.json"), json::parse(R"([{"id":"pool","sku":"board","features":[],
              "devices":[{"id":"d1","connectivity":{"protocol":"no-op"}}]}])"));
  EXPECT_EQ(Read("resource.json"),
            json::parse(R"([{"id":"rp","features":[{"name":"F","version":"1.0"}],"devices":[]}])"));
  EXPECT_EQ(Read("userdata.json"),
            json::parse(R"({"zelkosVersion":"202406.00","sdkConfiguration":{"name":"n"},"otaBucket":""})"))
      << "the version the user had removed stays removed";
  EXPECT_TRUE(base::testing::ReadFile(Configs() + "/userdata.json").ends_with("\"\n}\n"));

  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(Configs())) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"config.json", "config_backup", "device.json", "resource.json",
                                            "userdata.json"}))
      << "the second user-data file is only in the backup; nothing staged is left";
}

TEST_F(Regeneration, FilesWithoutTemplateOrWithoutUserCopyAreNotWritten) {
  fs::remove(Configs() + "/userdata.json");
  ConfigFileData templates = NewTemplates();
  templates.Resource = "{}";
  templates.Device = "";
  auto st = utils.GenerateNewConfigFiles(templates, OldTemplates(), "Zlk_1.0.0", "", "");
  ASSERT_TRUE(st) << st.error().What();
  EXPECT_TRUE(fs::exists(Configs() + "/config.json"));
  EXPECT_FALSE(fs::exists(Configs() + "/resource.json"));
  EXPECT_FALSE(fs::exists(Configs() + "/device.json"));
  EXPECT_FALSE(fs::exists(Configs() + "/userdata.json")) << "the user had none";
  EXPECT_TRUE(fs::exists(Configs() + "/config_backup/" + OnlyBackup() + "/resource.json"));
}

TEST_F(Regeneration, AFileThatCannotBeMergedGetsItsTemplate) {
  tmp.Write("install/configs/device.json", R"({"not":"a list"})");
  auto st = utils.GenerateNewConfigFiles(NewTemplates(), OldTemplates(), "Zlk_1.0.0", "userdata.json", "device.json");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().What(), "generating config files failed:\n\tmerging old config with new template failed");
  EXPECT_TRUE(TemplatesWereWritten(st.error()));
  EXPECT_EQ(Read("device.json"), json::parse(NewTemplates().Device));
  EXPECT_EQ(Read("userdata.json")["otaBucket"], "") << "the other files are still regenerated";
}

TEST_F(Regeneration, FailuresLeaveTheConfigsFolderAsItWas) {
  auto original = FileTree(Configs());

  // A file the disk has no room for: the new user-data file outgrows the
  // limit that the backup copies stay under.
  ConfigFileData big = NewTemplates();
  big.UserData = R"({"zelkosVersion":"","otaBucket":")" + std::string(64 * 1024, 'b') + R"("})";
  {
    base::testing::ScopedFileSizeLimit fullDisk(32 * 1024);
    auto st = utils.GenerateNewConfigFiles(big, OldTemplates(), "Zlk_1.0.0", "userdata.json", "device.json");
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().What().starts_with(
        "the configuration files could not be regenerated and were left as they were:\n\twrite "))
        << st.error().What();
    EXPECT_FALSE(TemplatesWereWritten(st.error()));
  }
  EXPECT_EQ(FileTree(Configs()), original) << "no backup and nothing staged is left either";

  // No room for the backup folder.
  tmp.Write("install/configs/config_backup", "a file where the backups go");
  original = FileTree(Configs());
  auto st = utils.GenerateNewConfigFiles(NewTemplates(), OldTemplates(), "Zlk_1.0.0", "userdata.json", "device.json");
  ASSERT_FALSE(st);
  EXPECT_FALSE(TemplatesWereWritten(st.error()));
  EXPECT_EQ(FileTree(Configs()), original);
}

// Another generator put in place of the default one: every file is
// handled and the failures are gathered in order.
TEST_F(Regeneration, FailuresAreGatheredAfterEveryFile) {
  struct Failing : GenerateConfigFileFromTemplateInterface {
    std::vector<std::string> seen;
    base::Result<GeneratedConfigFile> GenerateConfigFileFromTemplateAndExistingData(
        const TestSuiteConfigData& cfg) override {
      seen.push_back(fs::path(cfg.NewConfigFileName).filename());
      if (seen.size() % 2) return GeneratedConfigFile{true, base::Error("failure " + std::to_string(seen.size()))};
      return GeneratedConfigFile{};
    }
    base::Result<std::string> MergeConfigData(const TestSuiteConfigData&, RemoveOptionalConfigFieldsInterface&) override {
      return std::string();
    }
  };
  auto failing = std::make_shared<Failing>();
  utils.ConfigFileGenerator = failing;
  auto generated = utils.GenerateConfigFilesHelper({{}, {}, {}});
  EXPECT_EQ(failing->seen.size(), 3u);
  EXPECT_TRUE(generated.Complete);
  auto st = generated.Error();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().What(), "generating config files failed:\n\tfailure 1\n\tfailure 3");
}

TEST_F(Regeneration, ReloadReadsConfigJsonAgainAndKeepsTheRunsMultiplier) {
  auto& loader = config::ProcessLoader();
  auto first = loader.Instance(tmp / "install/bin", true);
  ASSERT_TRUE(first) << first.error().What();
  (*first)->TimeoutMultiplier = 2.5;
  tmp.Write("install/configs/config.json",
            R"({"log":{"location":"../logs"},"testPath":"../tests","reportPath":"../elsewhere","timeoutMultiplier":1,
                "configFiles":{"root":"../configs","device":"../configs/device.json"},"auth":{"method":"environment"}})");
  ASSERT_TRUE(utils.ReloadConfigFiles());
  EXPECT_EQ((*first)->ReportPath, tmp / "install/elsewhere");
  EXPECT_EQ((*first)->TimeoutMultiplier, 2.5);

  tmp.Write("install/configs/config.json", "{");
  EXPECT_FALSE(utils.ReloadConfigFiles());
}

}  // namespace
}  // namespace vytrig::updater
