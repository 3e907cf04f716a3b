#include "vytrig/vytserver/device/connectable/filter/filter.h"

#include <gtest/gtest.h>

#include "vytrig/vytserver/testsupport/fakes.h"

namespace vytrig::vytserver::device::connectable::filter {
namespace {

using Strings = std::vector<std::string>;
namespace records = vytrig::device::types;

records::GlobalResourceDevice Matched(const std::string& id, const std::string& name) {
  records::GlobalResourceDevice r;
  r.Id = id;
  r.Name = name;
  return r;
}

class TestRunFilterTest : public ::testing::Test {
 protected:
  void Store(const std::string& uniqueId, std::optional<records::Device> device,
             std::optional<records::MatchedGlobalResourceDevices> matched) {
    runtypes::TestCaseInfo info;
    info.UniqueId = uniqueId;
    auto run = std::make_shared<testsupport::FakeTestRun>(info, "/tmp",
                                                          std::make_shared<testsupport::MemoryContext>());
    run->SetDevices(std::move(device), std::move(matched));
    ASSERT_TRUE(tracker_->StoreTestRun(uniqueId, run).has_value());
  }

  std::shared_ptr<testRunTracker::TestRunTracker> tracker_ = testRunTracker::NewTestRunTracker(nullptr);
  std::shared_ptr<Filter> filter_ = NewTestRunFilter(tracker_);
};

TEST_F(TestRunFilterTest, TheStoredRunsDeviceAndMatchedResources) {
  records::Device d;
  d.Id = "dev";
  // One resource device serves two requirements under two names.
  Store("g_full", d, records::MatchedGlobalResourceDevices{{Matched("r1", "left"), Matched("r2", "mid"),
                                                             Matched("r1", "right")}});
  auto ids = filter_->GetConnectableIds("g_full");
  ASSERT_TRUE(ids.has_value());
  EXPECT_EQ(ids->DeviceId, "dev");
  EXPECT_EQ(ids->ResourceIds, (Strings{"r1", "r2", "r1"}));
  EXPECT_EQ(filter_->GetConnectionId("g_full"), "g_full");
  EXPECT_EQ(*filter_->GetNamesForResource("g_full", "r1"), (Strings{"left", "right"}));
  EXPECT_EQ(filter_->GetNamesForResource("g_full", "r9").error().What(), "no test run resources have id 'r9'");

  Store("g_bare", std::nullopt, std::nullopt);
  ids = filter_->GetConnectableIds("g_bare");
  ASSERT_TRUE(ids.has_value());
  EXPECT_EQ(ids->DeviceId, "");
  EXPECT_TRUE(ids->ResourceIds.empty());
  EXPECT_EQ(filter_->GetNamesForResource("g_bare", "r1").error().What(), "the test run does not have any resources");

  EXPECT_EQ(filter_->GetConnectableIds("g_gone").error().What(),
            "couldn't get test run: there is no stored test run with unique id 'g_gone'");
  EXPECT_EQ(filter_->GetNamesForResource("g_gone", "r1").error().What(),
            "couldn't get test run: there is no stored test run with unique id 'g_gone'");

  tracker_.reset();
  EXPECT_EQ(filter_->GetConnectableIds("g_full").error().What(),
            "couldn't get test run: the runner keeps no test runs");
}

TEST(StaticFilterTest, TheSameDevicesForEveryUniqueId) {
  auto f = NewStaticFilter("dev", {{"r1", {"helper", "spare"}}, {"r2", {"peer"}}});
  ASSERT_TRUE(f.has_value());
  for (const char* uniqueId : {"", "g_c", "anything"}) {
    auto ids = (*f)->GetConnectableIds(uniqueId);
    ASSERT_TRUE(ids.has_value());
    EXPECT_EQ(ids->DeviceId, "dev");
    Strings resources = ids->ResourceIds;
    std::sort(resources.begin(), resources.end());
    EXPECT_EQ(resources, (Strings{"r1", "r2"}));
    EXPECT_EQ((*f)->GetConnectionId(uniqueId), "") << "one shared connection per device";
    EXPECT_EQ(*(*f)->GetNamesForResource(uniqueId, "r1"), (Strings{"helper", "spare"}));
  }
  EXPECT_EQ((*f)->GetNamesForResource("x", "r3").error().What(),
            "no resource with id 'r3' is allocated for the debug session. Please check your Vyt command line "
            "arguments");

  auto unnamed = NewStaticFilter("", {{"r1", {"a"}}, {"r2", {}}});
  ASSERT_FALSE(unnamed.has_value());
  EXPECT_EQ(unnamed.error().What(),
            "no names are assigned to the resource with id 'r2'. Please check your Vyt command line arguments");
  auto none = NewStaticFilter("", {});
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ((*none)->GetConnectableIds("x")->DeviceId, "");
}

}  // namespace
}  // namespace vytrig::vytserver::device::connectable::filter
