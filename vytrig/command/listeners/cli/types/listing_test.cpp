// The listings over the fixture installation, from the repository to the
// printed text.
#include <gtest/gtest.h>

#include "vytrig/command/listeners/cli/types/list_output.h"
#include "vytrig/logger/logger.h"
#include "vytrig/suite/defaults.h"
#include "vytrig/suite/suite_manager.h"
#include "vytrig/suite/test_tree.h"

namespace vytrig::command::listeners::cli::types {
namespace {

class FixtureListing : public ::testing::Test {
 protected:
  void SetUp() override {
    logger::SetDefaultLogger(std::make_shared<logger::MemorySink>());
    tree_.CopyFrom(VYT_SUITE_TESTDATA "/installation");
    auto repo = suite::NewSuiteManager(tree_.Path("tests"));
    ASSERT_TRUE(repo) << repo.error().What();
    repo_ = *repo;
  }
  void TearDown() override { logger::ResetForTesting(); }

  suite::testing::TempTree tree_;
  std::shared_ptr<suite::SuiteManager> repo_;
};

TEST_F(FixtureListing, Suites) {
  EXPECT_EQ(ToJsonText(MakeListSuitesOutput(repo_->ListSuites())), R"({
    "suites": [
        {
            "id": "NoSm_1.0.0",
            "title": "No state machine",
            "details": "Gets the default orchestration file"
        },
        {
            "id": "Zlk_1.2.0",
            "title": "Zelkos \u003cqualification\u003e \u0026 more",
            "details": "Older suite"
        },
        {
            "id": "Zlk_1.3.0",
            "title": "Zelkos qualification",
            "details": "Newer suite"
        }
    ]
}
)");
}

TEST_F(FixtureListing, GroupsOfTheDefaultSuite) {
  auto key = suite::DefaultSuiteKey(*repo_);
  ASSERT_TRUE(key);
  auto groups = repo_->ListGroups(*key);
  ASSERT_TRUE(groups);
  EXPECT_EQ(ToJsonText(MakeListGroupsOutput(*key, *groups)), R"({
    "suiteId": "Zlk_1.3.0",
    "groups": [
        {
            "id": "solo",
            "title": "Solo group",
            "details": "The only group"
        }
    ]
}
)");
}

TEST_F(FixtureListing, TestCasesLeaveOutTheBrokenOne) {
  auto cases = repo_->ListTestCases("Zlk_1.2.0", "zeta");
  ASSERT_TRUE(cases);
  EXPECT_EQ(ToJsonText(MakeListTestCasesOutput("Zlk_1.2.0", "zeta", *cases)), R"({
    "suiteId": "Zlk_1.2.0",
    "groupId": "zeta",
    "testcases": [
        {
            "id": "connect",
            "title": "Test connect",
            "details": "Checks connect"
        },
        {
            "id": "reboot",
            "title": "Test reboot",
            "details": "Checks reboot"
        }
    ]
}
)");
}

TEST_F(FixtureListing, BareSuiteIdIsNotAKey) {
  auto groups = repo_->ListGroups("Zlk");
  ASSERT_FALSE(groups);
  EXPECT_EQ(groups.error().What(), "suite with id 'Zlk' does not exist");
}

}  // namespace
}  // namespace vytrig::command::listeners::cli::types
