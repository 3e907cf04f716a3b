// The metrics client: metrics gathered in memory, uploaded as one signed JSON
// document per batch at each tick of its interval, when a batch is full and
// at Finalize. Callers only append; the client's batching thread starts each
// upload on a sending thread. Every method may be called from any thread; the
// destructor cancels sends under way and joins every thread it started.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/result/result.h"
#include "kez-sdk-v2/kez/credentials.h"
#include "kez-sdk/kez/signer/v4/http_request.h"
#include "kez-sdk/kez/transport/http.h"
#include "vytrig/logger/logger.h"
#include "vytrig/metrics/types/metrics.h"

namespace vytrig::metrics {

using SigningTime = std::chrono::system_clock::time_point;

// Signs one request in place. Used by several sending threads at once.
class Signer {
 public:
  virtual ~Signer() = default;
  // `body` is the request's whole body.
  virtual base::Status Sign(kez::signer::v4::HttpRequest& request, std::string_view body,
                            const std::string& service, const std::string& region, SigningTime signingTime) = 0;
};
using SignerPtr = std::shared_ptr<Signer>;

// Version-4 signing with credentials read from the provider for each
// request; a credentials failure leaves the request unsigned.
class V4Signer final : public Signer {
 public:
  explicit V4Signer(std::shared_ptr<kezv2::CredentialsProvider> credentials) : credentials_(std::move(credentials)) {}
  base::Status Sign(kez::signer::v4::HttpRequest& request, std::string_view body, const std::string& service,
                    const std::string& region, SigningTime signingTime) override;

 private:
  std::shared_ptr<kezv2::CredentialsProvider> credentials_;
};

struct MetricClientOptions {
  // A batch holds at most this many metrics; the next one starts a new batch.
  std::size_t BatchLimit = 500;
  // Attempts per upload; 400 and 403 answers end them at once.
  int MaxAttempts = 4;
  // After the n-th failed attempt the sender waits n times this.
  std::chrono::milliseconds RetryWaitUnit{1000};
};

// A client posting to `url` through `httpClient`, signing for `serviceName`
// and `region`; a batch goes out every `batchMaxTime` from construction on.
// Logs through `logger` ("metrics.log" in the runner).
MetricClientPtr NewMetricClientWithLogger(SignerPtr signer, std::string url, std::string region,
                                          std::string serviceName, std::chrono::milliseconds batchMaxTime,
                                          kez::transport::HTTPClientPtr httpClient, logger::LoggerPtr logger,
                                          MetricClientOptions options = {});
// The same with a logger that discards everything.
MetricClientPtr NewMetricClient(SignerPtr signer, std::string url, std::string region, std::string serviceName,
                                std::chrono::milliseconds batchMaxTime, kez::transport::HTTPClientPtr httpClient,
                                MetricClientOptions options = {});

}  // namespace vytrig::metrics
