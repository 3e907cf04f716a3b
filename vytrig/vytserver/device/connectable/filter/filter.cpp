#include "vytrig/vytserver/device/connectable/filter/filter.h"

namespace vytrig::vytserver::device::connectable::filter {

namespace {

class testRunFilter : public Filter {
 public:
  explicit testRunFilter(const std::shared_ptr<testRunTracker::TestRunTracker>& tracker)
      : testRunTracker_(tracker) {}

  base::Result<ConnectableIds> GetConnectableIds(const std::string& uniqueId) override {
    auto run = testRun(uniqueId);
    if (!run) return std::unexpected(run.error());
    ConnectableIds ids;
    if (const auto& d = (*run)->DeviceUnderTest()) ids.DeviceId = d->Id;
    if (const auto& m = (*run)->MatchedResourceDevices()) {
      for (const auto& r : m->Devices) ids.ResourceIds.push_back(r.Id);
    }
    return ids;
  }

  std::string GetConnectionId(const std::string& uniqueId) override { return uniqueId; }

  base::Result<std::vector<std::string>> GetNamesForResource(const std::string& uniqueId,
                                                             const std::string& resourceId) override {
    auto run = testRun(uniqueId);
    if (!run) return std::unexpected(run.error());
    const auto& matched = (*run)->MatchedResourceDevices();
    if (!matched) return base::Fail("the test run does not have any resources");
    std::vector<std::string> names;
    for (const auto& r : matched->Devices) {
      if (r.Id == resourceId) names.push_back(r.Name);
    }
    if (names.empty()) return base::Fail("no test run resources have id '" + resourceId + "'");
    return names;
  }

 private:
  base::Result<testRunTracker::TestRunPtr> testRun(const std::string& uniqueId) {
    auto tracker = testRunTracker_.lock();
    if (!tracker) return base::Fail("couldn't get test run: the runner keeps no test runs");
    auto run = tracker->GetTestRun(uniqueId);
    if (!run) return base::Fail("couldn't get test run", run.error());
    return *run;
  }

  // Weak: the tracker's hooks hold the manager that holds this filter.
  std::weak_ptr<testRunTracker::TestRunTracker> testRunTracker_;
};

class staticFilter : public Filter {
 public:
  staticFilter(std::string deviceId, std::map<std::string, std::vector<std::string>> names)
      : deviceId_(std::move(deviceId)), resourceNamesById_(std::move(names)) {
    for (const auto& [id, _] : resourceNamesById_) resourceIds_.push_back(id);
  }

  base::Result<ConnectableIds> GetConnectableIds(const std::string&) override {
    return ConnectableIds{deviceId_, resourceIds_};
  }

  std::string GetConnectionId(const std::string&) override { return ""; }

  base::Result<std::vector<std::string>> GetNamesForResource(const std::string&,
                                                             const std::string& resourceId) override {
    auto it = resourceNamesById_.find(resourceId);
    if (it == resourceNamesById_.end()) {
      return base::Fail("no resource with id '" + resourceId +
                        "' is allocated for the debug session. Please check your Vyt command line arguments");
    }
    return it->second;
  }

 private:
  std::string deviceId_;
  std::vector<std::string> resourceIds_;
  std::map<std::string, std::vector<std::string>> resourceNamesById_;
};

}  // namespace

std::shared_ptr<Filter> NewTestRunFilter(std::shared_ptr<testRunTracker::TestRunTracker> testRunTracker) {
  return std::make_shared<testRunFilter>(testRunTracker);
}

base::Result<std::shared_ptr<Filter>> NewStaticFilter(
    const std::string& deviceId, const std::map<std::string, std::vector<std::string>>& resourceNamesById) {
  for (const auto& [id, names] : resourceNamesById) {
    if (names.empty()) {
      return base::Fail("no names are assigned to the resource with id '" + id +
                        "'. Please check your Vyt command line arguments");
    }
  }
  return std::make_shared<staticFilter>(deviceId, resourceNamesById);
}

}  // namespace vytrig::vytserver::device::connectable::filter
