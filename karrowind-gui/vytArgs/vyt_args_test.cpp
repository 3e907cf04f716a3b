#include "karrowind-gui/vytArgs/vyt_args.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace karrowind::vytargs {
namespace {

using V = std::vector<std::string>;
const V kDefaults{"run-suite",           "--userdata", "userdata.json", "--upgrade-test-suite", "n", "--update-vyt",
                  "n",                   "--update-managed-policy", "n"};

class VytArgsTest : public ::testing::Test {
 protected:
  void TearDown() override { Set(NewVytArgs()); }
};

TEST_F(VytArgsTest, DefaultsGiveTheUserDataFileAndTheThreeAnswers) {
  EXPECT_EQ(CreateRunSuiteArguments(), kDefaults);
}

TEST_F(VytArgsTest, SettingsBecomeOptionsInTheirOrder) {
  struct Case {
    const char* name;
    Args args;
    V want;
  };
  auto with = [](auto fn) {
    Args a = NewVytArgs();
    fn(a);
    return a;
  };
  const Case cases[] = {
      {"multiplier 0 adds nothing", with([](Args& a) { a.TimeoutMultiplier = 0; }), kDefaults},
      {"multiplier 1 adds nothing", with([](Args& a) { a.TimeoutMultiplier = 1; }), kDefaults},
      {"multiplier 2 in fixed point", with([](Args& a) { a.TimeoutMultiplier = 2; }),
       V{"run-suite", "--timeout-multiplier", "2.000000", "--userdata", "userdata.json", "--upgrade-test-suite", "n",
         "--update-vyt", "n", "--update-managed-policy", "n"}},
      {"groups joined, stop last",
       with([](Args& a) {
         a.GroupIds = {"g1", "g2"};
         a.StopOnFirstFailure = true;
       }),
       V{"run-suite", "--group-id", "g1,g2", "--userdata", "userdata.json", "--upgrade-test-suite", "n", "--update-vyt",
         "n", "--update-managed-policy", "n", "--stop-on-first-failure"}},
      {"every option",
       with([](Args& a) {
         a.PoolId = "p";
         a.SuiteId = "s";
         a.GroupIds = {"g"};
         a.CaseIds = {"c1", "c2"};
         a.SkipIds = {"k"};
         a.TimeoutMultiplier = 1.5f;
       }),
       V{"run-suite", "--pool-id", "p", "--suite-id", "s", "--group-id", "g", "--test-id", "c1,c2", "--skip-group-id",
         "k", "--timeout-multiplier", "1.500000", "--userdata", "userdata.json", "--upgrade-test-suite", "n",
         "--update-vyt", "n", "--update-managed-policy", "n"}},
      {"one empty id is still an option", with([](Args& a) { a.SkipIds = {""}; }),
       V{"run-suite", "--skip-group-id", "", "--userdata", "userdata.json", "--upgrade-test-suite", "n",
         "--update-vyt", "n", "--update-managed-policy", "n"}},
      {"empty answers are left out",
       with([](Args& a) {
         a.Userdata.clear();
         a.UpdateVyt.clear();
         a.UpdateManagedPolicy.clear();
         a.UpgradeTestSuite.clear();
       }),
       V{"run-suite"}},
  };
  for (const auto& c : cases) {
    Set(c.args);
    EXPECT_EQ(CreateRunSuiteArguments(), c.want) << c.name;
  }
}

TEST_F(VytArgsTest, GetReturnsACopyThatSharesNothing) {
  Args a = NewVytArgs();
  a.GroupIds = {"g"};
  Set(a);
  a.GroupIds.push_back("later");
  Args got = Get();
  got.GroupIds.push_back("mine");
  EXPECT_EQ(Get().GroupIds, V{"g"});
  Set(NewVytArgs());
  EXPECT_EQ(CreateRunSuiteArguments(), kDefaults);
}

}  // namespace
}  // namespace karrowind::vytargs
