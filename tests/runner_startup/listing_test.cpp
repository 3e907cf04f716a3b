// The listing commands on an installation with two versions of one suite, a
// suite with a broken test definition and one without a state machine.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/runnerinstall/installation.h"

namespace vytrig::testing {
namespace {

namespace fs = std::filesystem;

class ListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(inst.Root() + "/tests");
    fs::copy(std::string(VYT_SUITE_TESTDATA) + "/tests", inst.Root() + "/tests", fs::copy_options::recursive);
  }
  Installation inst;
};

TEST_F(ListingTest, ListSuitesPrintsIndentedJson) {
  auto r = inst.Run({"list-suites"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.out.ends_with("}\n")) << r.out;
  EXPECT_NE(r.out.find("{\n    \"suites\": [\n        {\n            \"id\": \"NoSm_1.0.0\","), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"title\": \"Zelkos \\u003cqualification\\u003e \\u0026 more\""), std::string::npos);
  // The broken test case is left out with a log line, not the suite.
  EXPECT_NE(r.out.find("unable to validate test JSON"), std::string::npos);
  EXPECT_NE(r.out.find("\"id\": \"Zlk_1.2.0\""), std::string::npos);
  // The suite without a state machine gained the default orchestration file.
  EXPECT_TRUE(fs::exists(inst.Root() + "/tests/NoSm_1.0.0/suite/test_orchestrator.yaml"));
}

TEST_F(ListingTest, DefaultsAndRefusals) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string want;  // in stdout
  };
  const Case cases[] = {
      {"newest suite by default", {"list-groups"}, 0, "\"suiteId\": \"Zlk_1.3.0\""},
      {"only group by default", {"list-test-cases", "--suite-id", "Zlk_1.3.0"}, 0, "\"groupId\": \"solo\""},
      {"two groups need an id", {"list-test-cases", "--suite-id", "Zlk_1.2.0"}, 1, "failed to get groupId"},
      {"bare id is no key", {"list-groups", "--suite-id", "Zlk"}, 1, "unable to list groups"},
  };
  for (const auto& c : cases) {
    auto r = inst.Run(c.args);
    EXPECT_EQ(r.exitCode, c.code) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(c.want), std::string::npos) << c.name << "\n" << r.out;
    if (c.code != 0) {
      EXPECT_EQ(r.out.find("{"), std::string::npos) << c.name << ": nothing printed on failure";
    }
  }
}

TEST_F(ListingTest, EmptyInstallationListsNull) {
  fs::remove_all(inst.Root() + "/tests");
  fs::create_directories(inst.Root() + "/tests");
  auto r = inst.Run({"list-suites"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "{\n    \"suites\": null\n}\n");
}

TEST_F(ListingTest, VersionListsSuitesByVersionText) {
  auto r = inst.Run({"version"});
  EXPECT_EQ(r.exitCode, 0);
  auto first = r.out.find("Test suite version 1.2.0 for Zelkos <qualification> & more \n");
  auto second = r.out.find("Test suite version 1.3.0 for Zelkos qualification \n");
  ASSERT_NE(first, std::string::npos) << r.out;
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
}

}  // namespace
}  // namespace vytrig::testing
