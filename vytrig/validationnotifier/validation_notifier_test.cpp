#include "vytrig/validationnotifier/validation_notifier.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"

namespace vytrig::validationnotifier {
namespace {

namespace fs = std::filesystem;
using testrun::ExecutionResult;

class ValidationNotifierTest : public ::testing::Test {
 protected:
  // A run of case c<n> in group g whose artifacts folder is its own.
  testrun::TestrunPtr Run(const std::string& caseId, const std::optional<std::string>& file) {
    auto tc = std::make_shared<suite::types::TestCase>();
    tc->Id = caseId;
    tc->GroupId = "g";
    auto run = std::make_shared<testrun::Testrun>("e", "ts", "task", tc, nullptr, true, std::vector<std::string>{},
                                                  vytContext::NewContext());
    run->SetTestArtifactsPath(dir / caseId);
    fs::create_directories(dir / caseId);
    if (file) dir.Write(caseId + "/" + kValidationResultFile, *file);
    return run;
  }
  static std::optional<ExecutionResult> Verdict(const testrun::Testrun& run) {
    auto r = run.Report();
    return r ? std::optional(r->Result) : std::nullopt;
  }

  base::testing::TempDir dir;
  ValidationNotifierPtr notifier = NewValidationNotifier();
};

TEST_F(ValidationNotifierTest, FilesWithoutMessagesChangeNothingAndAreRemoved) {
  const char* files[] = {
      R"({"check": ""})", R"({"a": "", "b": {"c": ""}})", "[1, 2]", "42", "null", R"({"n": 1, "z": null, "l": ["x"]})"};
  int i = 0;
  for (const char* content : files) {
    auto run = Run("c" + std::to_string(i++), content);
    ASSERT_TRUE(notifier->AddValidationResult(*run)) << content;
    EXPECT_EQ(Verdict(*run), std::nullopt) << content;
    EXPECT_FALSE(fs::exists(run->TestArtifactsPath() + "/" + kValidationResultFile)) << content;
  }
  EXPECT_EQ(*notifier->GetAggregatedValidationResult(), "");
}

TEST_F(ValidationNotifierTest, MessagesFailTheRunAndLaterOnesWin) {
  auto first = Run("c1", R"({"wifi": "no network", "nested": {"a": "first a", "b": ""}})");
  auto second = Run("c2", R"({"wifi": "still no network", "nested": {"c": "<c> & more"}, "empty": {"x": ""}})");
  ASSERT_TRUE(notifier->AddValidationResult(*first));
  ASSERT_TRUE(notifier->AddValidationResult(*second));
  EXPECT_EQ(Verdict(*first), ExecutionResult::Failed);
  EXPECT_EQ(Verdict(*second), ExecutionResult::Failed);
  EXPECT_EQ(*notifier->GetAggregatedValidationResult(),
            "\"nested\": {\n\t\"a\": \"first a\",\n\t\"c\": \"\\u003cc\\u003e \\u0026 more\"\n}\n\n"
            "\"wifi\": still no network\n\n");
}

TEST_F(ValidationNotifierTest, TextAlreadyThereIsNotReplacedByASet) {
  ASSERT_TRUE(notifier->AddValidationResult(*Run("c1", R"({"k": "message"})")));
  ASSERT_TRUE(notifier->AddValidationResult(*Run("c2", R"({"k": {"inner": "other"}})")));
  EXPECT_EQ(*notifier->GetAggregatedValidationResult(), "\"k\": message\n\n");
}

TEST_F(ValidationNotifierTest, RunThatFailedToStartContributesItsReason) {
  auto run = Run("c1", std::nullopt);
  run->FailedToRunError = base::Error("no device");
  ASSERT_TRUE(notifier->AddValidationResult(*run));
  EXPECT_EQ(Verdict(*run), std::nullopt);
  EXPECT_EQ(*notifier->GetAggregatedValidationResult(),
            "\"Failed to run test case c1 in test group g\": no device\n\n");
}

TEST_F(ValidationNotifierTest, UnreadableFilesAreErrorsAndStayForInspection) {
  auto missing = Run("c1", std::nullopt);
  auto r = notifier->AddValidationResult(*missing);
  ASSERT_FALSE(r);
  const std::string file = missing->TestArtifactsPath() + "/" + kValidationResultFile;
  EXPECT_EQ(r.error().What(), "unable to get validation result from file " + file +
                                  ": validation result file does not exist: No such file or directory");

  auto broken = Run("c2", "{not json");
  r = notifier->AddValidationResult(*broken);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().What(), "unable to unmarshal validation result bytes: invalid JSON at byte 3");
  EXPECT_TRUE(fs::exists(broken->TestArtifactsPath() + "/" + kValidationResultFile));
  EXPECT_EQ(Verdict(*broken), std::nullopt);

  auto folder = Run("c3", std::nullopt);
  fs::create_directories(folder->TestArtifactsPath() + "/" + kValidationResultFile);
  r = notifier->AddValidationResult(*folder);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().What().find(": unable to read validation result file: "), std::string::npos) << r.error().What();

  auto rendered = notifier->GetAggregatedValidationResult();
  ASSERT_FALSE(rendered) << "nothing was ever merged";
  EXPECT_EQ(rendered.error().What(),
            "unable to marshal aggregate validation result: problem generating validation errors summary, validation "
            "errors not in expected format");
}

}  // namespace
}  // namespace vytrig::validationnotifier
