#include "vytrig/versionupdate/suite_info.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"

namespace vytrig::versionupdate {
namespace {

TEST(GetSuiteInfoTest, FamilyOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    std::string want;  // empty: no suite
  };
  const Case cases[] = {
      {"zlk wins", {"Qavn_1.0.0/", "Zlk_2.5.0/"}, "Zlk"},
      {"qavn2 before qavn", {"Qavn_1.0.0/", "Qavn2_1.0.0/"}, "Qavn2"},
      {"files count too", {"Qavn_x"}, "Qavn"},
      {"none", {"Other_1.0.0/"}, ""},
      {"empty", {}, ""},
  };
  for (const auto& c : cases) {
    base::testing::TempDir tmp;
    std::filesystem::create_directories(tmp / "tests");
    for (const auto& e : c.entries) {
      if (e.ends_with("/")) std::filesystem::create_directories(tmp / ("tests/" + e));
      else tmp.Write("tests/" + e, "");
    }
    auto got = GetSuiteInfo(tmp / "tests");
    if (c.want.empty()) {
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(got.error().What(), "no test suites were found");
    } else {
      ASSERT_TRUE(got) << c.name;
      EXPECT_EQ(got->Name, c.want) << c.name;
    }
  }
}

}  // namespace
}  // namespace vytrig::versionupdate
