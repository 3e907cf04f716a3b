// The test-suite update step of a suite command with stand-ins for the
// update service, the product-version tool, the store and the console.
#include "vytrig/updater/testSuiteAutoUpdate/auto_update.h"

#include <gtest/gtest.h>

#include "build_settings.h"
#include "vytrig/logger/logger.h"
#include "vytrig/updater/testSuiteAutoUpdate/test_fakes.h"

namespace vytrig::testSuiteAutoUpdate {
namespace {

using namespace testing;

updater::ConfigFileData Templates(const std::string& tag) {
  return {"{\"device\":\"" + tag + "\"}", "{\"config\":\"" + tag + "\"}", "{}", "{\"userdata\":\"" + tag + "\"}"};
}

updater::LatestVytInfo Answer(const std::string& id, const std::string& latest, bool supported = true,
                              bool critical = false) {
  updater::LatestVytInfo a;
  a.Success = true;
  a.LatestTestSuite.TestSuiteVersionNumber = latest;
  a.LatestTestSuite.Version = id + "_" + latest;
  a.LatestTestSuite.DownloadUri = "https://downloads.example.invalid/" + latest + ".tar.gz";
  a.LatestTestSuite.Config = Templates("latest");
  a.CurrentTestSuite = {"1.0.0", supported, critical, Templates("current")};
  return a;
}

class UpgradeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger::ResetForTesting();
    logger::SetDefaultLogger(sink);
    conf.Version = std::make_shared<config::BuildVersion>(config::BuildVersion{"4", "9", "0"});
    conf.ConfigFiles = std::make_shared<config::ConfigurationFiles>(
        config::ConfigurationFiles{"/install/configs", "/install/configs/device.json"});
    update.UpdaterUtilHandle = utils;
    update.ProductVersionHandle = product;
    update.TestSuiteVersionRunContext = versions;
    download.PromptHandle = prompt;
  }
  void TearDown() override { logger::ResetForTesting(); }

  base::Result<TestSuiteUpdateReturn> Upgrade(const std::string& id = "Zlk") {
    return update.Upgrade({id, "pool", "1.0.0", "userdata.json"}, conf, suites, executor, &download);
  }
  // The dimensions of the one status metric.
  nlohmann::ordered_json Metric() {
    EXPECT_EQ(executor.metrics->collected.size(), 1u);
    if (executor.metrics->collected.empty()) return nullptr;
    EXPECT_EQ(executor.metrics->collected[0]->Name(), "test_suite_update_status");
    return metrics::DimensionsJson(executor.metrics->collected[0]->Dimensions());
  }
  std::string Log() const { return sink->Text(); }

  std::shared_ptr<logger::MemorySink> sink = std::make_shared<logger::MemorySink>();
  config::Config conf;
  std::shared_ptr<FakeUtils> utils = std::make_shared<FakeUtils>();
  std::shared_ptr<FakeProductVersion> product = std::make_shared<FakeProductVersion>();
  std::shared_ptr<FakeVersions> versions = std::make_shared<FakeVersions>();
  std::shared_ptr<FakePrompt> prompt = std::make_shared<FakePrompt>();
  FakeSuites suites;
  FakeExecutor executor;
  TestSuiteAutoUpdate update;
  DownloadTestSuite download;
};

TEST_F(UpgradeTest, SuiteWithoutProductVersionToolRunsAsRequestedSilently) {
  product->version = base::Fail(kNotSupported, kProductNotSupported);
  auto got = Upgrade();
  ASSERT_TRUE(got) << got.error().What();
  EXPECT_EQ(got->SuiteID, "Zlk");
  EXPECT_EQ(got->SuiteVersion, "1.0.0");
  EXPECT_TRUE(got->QualificationRun);
  EXPECT_EQ(utils->queries, 0);
  EXPECT_TRUE(utils->generated.empty());
  EXPECT_EQ(Log().find("WARN"), std::string::npos) << Log();
  EXPECT_EQ(versions->writes, (std::vector<std::string>{"Zlk_1.0.0", "Zlk_1.0.0"}))
      << "a first run records the requested suite before anything else";
  EXPECT_EQ(Metric(), nlohmann::ordered_json::parse(R"({"isSuiteSupported":false,"isSuiteUpdated":false,
      "productVersion":"","suiteId":"Zlk","suiteLatestVersion":"Zlk_1.0.0","suiteVersion":"1.0.0",
      "vyt_version":"4.9.0"})"));
}

TEST_F(UpgradeTest, FailedToolOrQueryStillRunsTheRequestedSuite) {
  product->version = base::Fail("tool ended with exit status 1");
  auto got = Upgrade("Qavn2");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->SuiteID + "_" + got->SuiteVersion, "Qavn2_1.0.0");
  EXPECT_NE(Log().find("Failed to get version of Thornmoss with error tool ended with exit status 1"),
            std::string::npos)
      << Log();
  EXPECT_NE(Log().find("Vytrig is not able to check for any latest Vyt test suites"), std::string::npos);
  EXPECT_EQ(utils->queries, 0);

  product->version = std::string("202406.00");
  versions->previous = "Zlk_0.9.0";
  executor.metrics->collected.clear();
  got = Upgrade();
  ASSERT_TRUE(got);
  EXPECT_EQ(utils->queries, 1);
  EXPECT_NE(Log().find("Using product version \"202406.00\""), std::string::npos);
  EXPECT_NE(Log().find("Unable to auto-update, connection failed. Resuming execution ..."), std::string::npos);
  EXPECT_TRUE(utils->generated.empty()) << "without an answer there are no templates";
  EXPECT_EQ(Metric()["productVersion"], "202406.00");
}

TEST_F(UpgradeTest, NoNewerSuiteRegeneratesOnlyWhenAnotherSuiteRanLast) {
  utils->answer = Answer("Zlk", "1.0.0", false);
  auto got = Upgrade();
  ASSERT_TRUE(got);
  EXPECT_TRUE(utils->generated.empty()) << "first run";
  EXPECT_TRUE(prompt->prompts.empty());
  EXPECT_TRUE(got->QualificationRun) << "no prompt, so an unsupported suite still counts";

  versions->previous = "Zlk_0.9.0";
  got = Upgrade();
  ASSERT_TRUE(got);
  ASSERT_EQ(utils->generated.size(), 1u);
  EXPECT_EQ(utils->generated[0].latest.Config, "{\"config\":\"current\"}");
  EXPECT_EQ(utils->generated[0].old.Config, "{\"config\":\"current\"}");
  EXPECT_EQ(utils->generated[0].previous, "Zlk_0.9.0") << "the backup is named after the suite run last";
  EXPECT_EQ(utils->generated[0].userData, "userdata.json");
  EXPECT_EQ(utils->generated[0].device, "/install/configs/device.json");
  EXPECT_EQ(utils->reloads, 1);
  EXPECT_EQ(versions->previous, "Zlk_1.0.0");
}

TEST_F(UpgradeTest, ThePromptFollowsWhetherTheNewerSuiteIsInstalledAndTheCurrentOneIsCritical) {
  const std::string notice =
      "\nUpdated test suite version \"Qavn_2.0.0\" is avaible. We recommend using latest test suite version\n";
  struct Case {
    bool installed, critical;
    std::string want;
  };
  const Case cases[] = {
      {false, true,
       notice + " The current test suite you are trying to use has critical issues, please upgrade to continue "
                "execution, Would you like to download it? (y/n) "},
      {false, false,
       notice + " Would you like to download it? (y/n)\n (\"y\" to download \"Qavn_2.0.0\", \"n\" to continue using "
                "version Qavn_1.0.0)"},
      {true, true,
       notice + " The current test suite you are trying to use has critical issues, would you like to continue "
                "execution with the new version? (y/n) "},
      {true, false,
       notice + " Would you like to continue execution with the new version? (y/n) \n (\"y\" to use latest version "
                "\"Qavn_2.0.0\", \"n\" to continue using old version Qavn_1.0.0)"},
  };
  for (const auto& c : cases) {
    prompt->prompts.clear();
    prompt->answers = {"y"};
    suites.installed = c.installed ? std::set<std::string>{"Qavn_2.0.0"} : std::set<std::string>{};
    utils->answer = Answer("Qavn", "2.0.0", true, c.critical);
    utils->downloaded.clear();
    auto got = Upgrade("Qavn");
    ASSERT_TRUE(got) << got.error().What();
    EXPECT_EQ(got->SuiteVersion, "2.0.0");
    ASSERT_EQ(prompt->prompts.size(), 1u);
    EXPECT_EQ(prompt->prompts[0], c.want) << c.installed << c.critical;
    EXPECT_EQ(utils->downloaded.size(), c.installed ? 0u : 1u);
  }
}

TEST_F(UpgradeTest, ZlkPromptCarriesTheManualDownloadNote) {
  utils->answer = Answer("Zlk", "2.0.0");
  prompt->answers = {"n"};
  ASSERT_TRUE(Upgrade());
  ASSERT_EQ(prompt->prompts.size(), 1u);
  EXPECT_TRUE(prompt->prompts[0].starts_with("\n \nUpdated test suite version \"Zlk_2.0.0\""));
  EXPECT_TRUE(prompt->prompts[0].ends_with(
      "to continue using version Zlk_1.0.0) Warning: UI execution will be unsupported if you choose to update test "
      "suite automatically. To execute with UI please manually download the most recent version of Qorin Vytrig "
      "which will include most recent test suite and the UI. The link to download manually is " +
      std::string(build_settings::kZelkosReleasesUrl)))
      << prompt->prompts[0];
}

TEST_F(UpgradeTest, AcceptedNewerSuiteIsDownloadedRegeneratedAndRecorded) {
  versions->previous = "Zlk_1.0.0";
  utils->answer = Answer("Zlk", "2.0.0");
  prompt->answers = {"Y"};
  auto got = Upgrade();
  ASSERT_TRUE(got) << got.error().What();
  EXPECT_EQ(got->SuiteVersion, "2.0.0");
  ASSERT_EQ(utils->downloaded.size(), 1u);
  EXPECT_EQ(utils->downloaded[0], std::make_pair(std::string("Zlk_2.0.0"),
                                                 std::string("https://downloads.example.invalid/2.0.0.tar.gz")));
  ASSERT_EQ(utils->generated.size(), 1u);
  EXPECT_EQ(utils->generated[0].latest.UserData, "{\"userdata\":\"latest\"}");
  EXPECT_EQ(utils->generated[0].old.UserData, "{\"userdata\":\"current\"}");
  EXPECT_EQ(utils->generated[0].previous, "Zlk_1.0.0");
  EXPECT_EQ(utils->reloads, 1);
  EXPECT_EQ(versions->previous, "Zlk_2.0.0");
  EXPECT_NE(Log().find("Using test suite \"Zlk_2.0.0\" for execution"), std::string::npos);
  auto m = Metric();
  EXPECT_EQ(m["isSuiteUpdated"], true);
  EXPECT_EQ(m["suiteLatestVersion"], "Zlk_2.0.0");
  EXPECT_EQ(m["suiteVersion"], "2.0.0");

  // Chosen again later: the files were made for it already.
  utils->generated.clear();
  executor.metrics->collected.clear();
  suites.installed = {"Zlk_2.0.0"};
  prompt->answers = {"y"};
  got = Upgrade();
  ASSERT_TRUE(got);
  EXPECT_TRUE(utils->generated.empty());
  EXPECT_EQ(utils->downloaded.size(), 1u) << "installed already";
  EXPECT_EQ(Metric()["isSuiteUpdated"], true);
}

TEST_F(UpgradeTest, KeptCurrentSuiteAfterAnotherRegeneratesFromItsTemplates) {
  versions->previous = "Zlk_2.0.0";
  utils->answer = Answer("Zlk", "2.0.0", false);
  prompt->answers = {"n"};
  auto got = Upgrade();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->SuiteVersion, "1.0.0");
  EXPECT_FALSE(got->QualificationRun);
  ASSERT_EQ(utils->generated.size(), 1u);
  EXPECT_EQ(utils->generated[0].latest.Config, "{\"config\":\"current\"}");
  EXPECT_EQ(Metric()["isSuiteUpdated"], false);
}

TEST_F(UpgradeTest, FailuresEndTheCommandWithoutRecordOrMetric) {
  struct Case {
    const char* name;
    std::optional<std::string> answer;  // unset: time-out
    bool critical;
    base::Status generate, reload;
    std::string want;
    bool recorded;  // the newer suite is recorded all the same
  };
  const Case cases[] = {
      {"n with critical issues", "n", true, {}, {},
       "we do not recommend executing the selected test suite as it has critical issues. Stopping execution. Please "
       "use latest test suite version",
       false},
      {"time-out with critical issues", std::nullopt, true, {}, {}, "critical issues", false},
      {"templates written for the user", "y", false,
       base::Fail(updater::kTemplatesWritten,
                  "generating config files failed:\n\tmerging old config with new template failed"),
       {},
       "generating config files failed", true},
      {"configuration left as it was", "y", false,
       base::Fail("the configuration files could not be regenerated and were left as they were:\n\twrite x"), {},
       "left as they were", false},
      {"reload", "y", false, {}, base::Fail("config.json file is not valid"), "config.json file is not valid", false},
  };
  for (const auto& c : cases) {
    versions->previous = "Zlk_1.0.0";
    versions->writes.clear();
    executor.metrics->collected.clear();
    utils->answer = Answer("Zlk", "2.0.0", true, c.critical);
    utils->generateResult = c.generate;
    utils->reloadResult = c.reload;
    prompt->answers = {c.answer};
    auto got = Upgrade();
    ASSERT_FALSE(got) << c.name;
    EXPECT_NE(got.error().What().find(c.want), std::string::npos) << c.name << ": " << got.error().What();
    EXPECT_EQ(versions->writes, c.recorded ? std::vector<std::string>{"Zlk_2.0.0"} : std::vector<std::string>{})
        << c.name;
    EXPECT_TRUE(executor.metrics->collected.empty()) << c.name;
  }
}

TEST_F(UpgradeTest, AnswerWithoutLatestVersionNamesNoNewerSuite) {
  utils->answer = Answer("Zlk", "");
  auto got = Upgrade();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->SuiteVersion, "1.0.0");
  EXPECT_TRUE(prompt->prompts.empty());
}

}  // namespace
}  // namespace vytrig::testSuiteAutoUpdate
