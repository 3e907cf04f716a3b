// Which devices a callback request's unique id stands for. In a suite run
// the test-run filter reads the run from the test-run tracker; under the
// debug command the static filter names one device and a fixed set of
// resource devices for every unique id, all sharing the connection id "".
// Both are read-only after construction and safe from any thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/result/result.h"
#include "vytrig/vytserver/device/connectable/connectable.h"
#include "vytrig/vytserver/testRunTracker/test_run_tracker.h"

namespace vytrig::vytserver::device::connectable::filter {

// The device and matched resource devices of the stored run; the run's
// unique id is its connection id. The tracker is held weakly, so that its
// hooks may hold the manager over this filter without a cycle; its owner
// keeps it alive.
std::shared_ptr<Filter> NewTestRunFilter(std::shared_ptr<testRunTracker::TestRunTracker> testRunTracker);

// `resourceNamesById`: resource device id -> the names test cases may use
// for it; every list must hold at least one name.
base::Result<std::shared_ptr<Filter>> NewStaticFilter(
    const std::string& deviceId, const std::map<std::string, std::vector<std::string>>& resourceNamesById);

}  // namespace vytrig::vytserver::device::connectable::filter
