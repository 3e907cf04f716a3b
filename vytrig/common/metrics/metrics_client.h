// The metrics client both programs use: signed with the user's cloud
// credentials, posting to the metrics service fixed at build time, a batch
// every 300 seconds or every 500 metrics. Thread-safe like every metrics
// client.
#pragma once

#include <chrono>

#include "kez-sdk/kez/credentials/credentials.h"
#include "vytrig/logger/logger.h"
#include "vytrig/metrics/types/metrics.h"

namespace vytrig::commonmetrics {

inline constexpr char kServiceName[] = "qorin-vytrig";
inline constexpr std::chrono::seconds kBatchMaxTime{300};
// Longest one exchange with the service may take, so a service that accepts
// and never answers cannot hold the process at its exit.
inline constexpr std::chrono::seconds kRequestTimeLimit{10};

// Missing or wrong credentials still give a client: its requests go out
// unsigned and the service refuses them. Without a logger nothing is logged.
metrics::MetricClientPtr GetMetricsClient(kez::credentials::CredentialsPtr credentials,
                                          logger::LoggerPtr logger = nullptr);

}  // namespace vytrig::commonmetrics
