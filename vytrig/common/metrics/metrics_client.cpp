#include "vytrig/common/metrics/metrics_client.h"

#include "kez-sdk/kez/transport/curl_client.h"
#include "vytrig/buildConfigurations/build_configurations.h"
#include "vytrig/common/credentials/v2_provider.h"
#include "vytrig/metrics/types/metric_client.h"

namespace vytrig::commonmetrics {

metrics::MetricClientPtr GetMetricsClient(kez::credentials::CredentialsPtr credentials, logger::LoggerPtr logger) {
  auto signer = std::make_shared<metrics::V4Signer>(credentials::NewV2CredentialsProvider(std::move(credentials)));
  kez::transport::CurlClientOptions transport;
  transport.Timeout = kRequestTimeLimit;
  transport.ConnectTimeout = kRequestTimeLimit;
  auto http = std::make_shared<kez::transport::CurlClient>(transport);
  const auto& build = buildconfigurations::Config();
  if (logger) {
    return metrics::NewMetricClientWithLogger(signer, build.MetricsServiceUrl, build.MetricsServiceRegion,
                                              kServiceName, kBatchMaxTime, http, logger);
  }
  return metrics::NewMetricClient(signer, build.MetricsServiceUrl, build.MetricsServiceRegion, kServiceName,
                                  kBatchMaxTime, http);
}

}  // namespace vytrig::commonmetrics
