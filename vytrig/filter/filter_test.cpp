#include "vytrig/filter/filter.h"

#include <gtest/gtest.h>

namespace vytrig::filter {
namespace {

TEST(FilterTest, GroupAndTestCaseFiltersMatchExactIds) {
  suite::types::TestCase tc;
  tc.Id = "case1";
  tc.GroupId = "groupA";
  Context ctx{&tc, nullptr};
  struct Case {
    const char* name;
    TestFilterPtr f;
    bool want;
  } cases[] = {
      {"group listed", NewGroupFilter({"groupB", "groupA"}), true},
      {"group absent", NewGroupFilter({"groupAB"}), false},
      {"group empty list", NewGroupFilter({}), false},
      {"case listed", NewTestCaseFilter({"case1"}), true},
      {"case prefix only", NewTestCaseFilter({"case"}), false},
      {"case named like group", NewTestCaseFilter({"groupA"}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.f->Filter(ctx), c.want) << c.name;
  EXPECT_FALSE(NewGroupFilter({"groupA"})->Filter(Context{}));
}

}  // namespace
}  // namespace vytrig::filter
