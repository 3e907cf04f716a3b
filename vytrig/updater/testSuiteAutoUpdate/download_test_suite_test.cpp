// The y/n question about a newer suite: answers typed or given in advance,
// invalid answers, time-outs, and the one retry after a failed download.
#include "vytrig/updater/testSuiteAutoUpdate/download_test_suite.h"

#include <gtest/gtest.h>

#include "build_settings.h"
#include "vytrig/logger/logger.h"
#include "vytrig/updater/testSuiteAutoUpdate/test_fakes.h"

namespace vytrig::testSuiteAutoUpdate {
namespace {

using namespace testing;

struct Question {
  std::shared_ptr<logger::MemorySink> sink = std::make_shared<logger::MemorySink>();
  std::shared_ptr<FakePrompt> prompt = std::make_shared<FakePrompt>();
  std::shared_ptr<FakeUtils> utils = std::make_shared<FakeUtils>();
  std::string current = "Zlk_1.0.0";
  std::string latest = "Zlk_2.0.0";
  DownloadTestSuite download;
  TestSuiteDownloadConfig t;
  bool merge = false;
  bool qualification = true;

  Question(bool supported, bool critical, bool installed = false) {
    logger::ResetForTesting();
    logger::SetDefaultLogger(sink);
    download.PromptHandle = prompt;
    t.CurrentTestSuite = &current;
    t.LatestTestSuite = &latest;
    t.LatestVytInfo.CurrentTestSuite.Supported = supported;
    t.LatestVytInfo.CurrentTestSuite.HasCriticalIssue = critical;
    t.LatestVytInfo.LatestTestSuite.DownloadUri = "https://downloads.example.invalid/Zlk_2.0.0.tar.gz";
    t.LatestTestSuiteExists = installed;
    t.TestSuiteUpdaterHandle = utils;
  }
  ~Question() { logger::ResetForTesting(); }
  base::Status Ask() { return download.PromptUserAndDownloadTestSuite("Use it? (y/n)", merge, qualification, t, "Zlk"); }
};

TEST(PromptUserAndDownloadTestSuiteTest, AnswersTypedAtTheConsole) {
  struct Case {
    const char* name;
    std::vector<std::optional<std::string>> typed;  // unset: nobody answered in time
    bool supported, critical;
    std::string wantError;  // empty: success
    std::string wantLatest;
    bool wantMerge, wantQualification;
    size_t wantDownloads, wantPrompts;
  };
  const Case cases[] = {
      {"y downloads", {"y"}, true, false, "", "Zlk_2.0.0", true, true, 1, 1},
      {"Y counts as y", {"Y"}, true, false, "", "Zlk_2.0.0", true, true, 1, 1},
      {"n keeps the current suite", {"n"}, true, false, "", "Zlk_1.0.0", false, true, 0, 1},
      {"N on an unsupported suite is no qualification run", {"N"}, false, false, "", "Zlk_1.0.0", false, false, 0, 1},
      {"time-out counts as n", {std::nullopt}, true, false, "", "Zlk_1.0.0", false, true, 0, 1},
      {"n with critical issues stops", {"n"}, true, true,
       "we do not recommend executing the selected test suite as it has critical issues. Stopping execution. Please "
       "use latest test suite version",
       "Zlk_2.0.0", false, true, 0, 1},
      {"invalid answers are asked again", {"yes", " y", "y"}, true, false, "", "Zlk_2.0.0", true, true, 1, 3},
      {"three invalid answers halt", {"yes", " y", "no"}, true, false,
       "the choice made (input provided \"no\") is not valid, halting run", "Zlk_2.0.0", false, true, 0, 3},
      {"a failing console fails", {}, true, false, "the console input ended", "Zlk_2.0.0", false, true, 0, 1},
  };
  for (const auto& c : cases) {
    Question q(c.supported, c.critical);
    q.prompt->answers.assign(c.typed.begin(), c.typed.end());
    auto st = q.Ask();
    EXPECT_EQ(st ? "" : st.error().What(), c.wantError) << c.name;
    EXPECT_EQ(q.latest, c.wantLatest) << c.name;
    EXPECT_EQ(q.merge, c.wantMerge) << c.name;
    EXPECT_EQ(q.qualification, c.wantQualification) << c.name;
    EXPECT_EQ(q.utils->downloaded.size(), c.wantDownloads) << c.name;
    EXPECT_EQ(q.prompt->prompts.size(), c.wantPrompts) << c.name;
  }
}

TEST(PromptUserAndDownloadTestSuiteTest, InvalidAnswerIsQuotedInTheNextQuestion) {
  Question q(true, false);
  q.prompt->answers = {"yes", "n"};
  ASSERT_TRUE(q.Ask());
  ASSERT_EQ(q.prompt->prompts.size(), 2u);
  EXPECT_EQ(q.prompt->prompts[1], "the choice made (input provided \"yes\") is not valid, please select (y/n)");
}

TEST(PromptUserAndDownloadTestSuiteTest, UnsupportedSuiteWarnsWithItsKindsLink) {
  Question q(false, false);
  q.prompt->answers = {"n"};
  ASSERT_TRUE(q.Ask());
  const std::string log = q.sink->Text();
  EXPECT_NE(log.find("Selected combination of test suite version, product version, and Vyt version cannot be used "
                     "for device qualification"),
            std::string::npos);
  EXPECT_NE(log.find(std::string("Please refer to (") + build_settings::kZlkTroubleshootingUrl +
                     ") for supported Vyt / test suite / product versions"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("********* Execution will continue, but, qualification report will not be generated *********"),
            std::string::npos);
}

TEST(PromptUserAndDownloadTestSuiteTest, AnswerGivenInAdvance) {
  Question installed(true, false, true);
  installed.download.TestSuiteUpdate = "y";
  ASSERT_TRUE(installed.Ask());
  EXPECT_TRUE(installed.prompt->prompts.empty()) << "nobody is asked";
  EXPECT_TRUE(installed.utils->downloaded.empty()) << "installed already";
  EXPECT_TRUE(installed.merge);
  EXPECT_NE(installed.sink->Text().find("Use it? (y/n)\n"), std::string::npos);
  EXPECT_NE(installed.sink->Text().find("Using the forced response \"y\" set via CLI input"), std::string::npos);

  // A failing download is tried once more with the same answer, then fails.
  Question failing(true, false);
  failing.download.TestSuiteUpdate = "y";
  failing.utils->downloads = {base::Fail("cut short"), base::Fail("cut short again")};
  auto st = failing.Ask();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().What(), "cut short again");
  EXPECT_EQ(failing.utils->downloaded.size(), 2u);
  EXPECT_NE(failing.sink->Text().find("Would you like to retry (y/n)?"), std::string::npos);
  EXPECT_NE(failing.sink->Text().find("Failed to auto-update with error: cut short"), std::string::npos);
  EXPECT_FALSE(failing.merge);
}

TEST(PromptUserAndDownloadTestSuiteTest, RetryQuestionAtTheConsole) {
  struct Case {
    const char* name;
    std::string retryAnswer;
    bool supported;
    bool wantOk;
    std::string wantLatest;
    bool wantQualification;
  };
  const Case cases[] = {
      {"retried download succeeds", "y", true, true, "Zlk_2.0.0", true},
      {"n after a failure keeps the current suite", "n", false, true, "Zlk_1.0.0", false},
  };
  for (const auto& c : cases) {
    Question q(c.supported, false);
    q.utils->downloads = {base::Fail("cut short")};
    q.prompt->answers = {"y", c.retryAnswer};
    auto st = q.Ask();
    EXPECT_EQ(static_cast<bool>(st), c.wantOk) << c.name;
    EXPECT_EQ(q.latest, c.wantLatest) << c.name;
    EXPECT_EQ(q.qualification, c.wantQualification) << c.name;
    ASSERT_EQ(q.prompt->prompts.size(), 2u) << c.name;
    EXPECT_EQ(q.prompt->prompts[1], "Would you like to retry (y/n)?") << c.name;
  }
}

}  // namespace
}  // namespace vytrig::testSuiteAutoUpdate
