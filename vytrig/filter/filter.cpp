#include "vytrig/filter/filter.h"

#include <algorithm>

namespace vytrig::filter {

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

class GroupFilter : public TestFilter {
 public:
  explicit GroupFilter(std::vector<std::string> ids) : groupIds_(std::move(ids)) {}
  bool Filter(const Context& ctx) const override { return ctx.TestCase && Contains(groupIds_, ctx.TestCase->GroupId); }

 private:
  std::vector<std::string> groupIds_;
};

class TestCaseFilter : public TestFilter {
 public:
  explicit TestCaseFilter(std::vector<std::string> ids) : testCaseIds_(std::move(ids)) {}
  bool Filter(const Context& ctx) const override { return ctx.TestCase && Contains(testCaseIds_, ctx.TestCase->Id); }

 private:
  std::vector<std::string> testCaseIds_;
};

}  // namespace

TestFilterPtr NewGroupFilter(std::vector<std::string> groupIds) {
  return std::make_shared<GroupFilter>(std::move(groupIds));
}
TestFilterPtr NewTestCaseFilter(std::vector<std::string> testCaseIds) {
  return std::make_shared<TestCaseFilter>(std::move(testCaseIds));
}

}  // namespace vytrig::filter
