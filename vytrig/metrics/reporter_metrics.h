// Lets the reports' metrics reach the runner's metrics client: a report's
// metric record (a name, COUNT or PING, named JSON values) becomes a metric
// whose dimensions carry the kinds of the runner's vocabulary. As
// thread-safe as the client behind it.
#pragma once

#include <memory>

#include "vytrig/junitreporter/types/run_records.h"
#include "vytrig/metrics/types/metrics.h"

namespace vytrig::metrics {

// A dimension named in the vocabulary takes its kind when the JSON value
// fits it; any other takes the JSON value's own kind (text, bool, integer
// as int, fraction as float64).
std::shared_ptr<junitreporter::types::MetricClient> NewReporterMetrics(MetricClientPtr client);

}  // namespace vytrig::metrics
