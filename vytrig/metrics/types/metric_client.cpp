#include "vytrig/metrics/types/metric_client.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "KarrowindLibs/kezutils/signed_http.h"
#include "kez-sdk-v2/signer/v4/metrics_signer.h"
#include "kez-sdk/kez/platform/context.h"

namespace vytrig::metrics {

base::Status V4Signer::Sign(kez::signer::v4::HttpRequest& request, std::string_view body, const std::string& service,
                            const std::string& region, SigningTime signingTime) {
  kezv2::signer::v4::V4Signer signer(credentials_);
  return signer.Sign(request, body, service, region, signingTime);
}

namespace {

class DiscardSink final : public logger::Sink {
 public:
  void Write(std::string_view) override {}
};

using Batch = std::vector<MetricPtr>;

// What one attempt of an upload or a probe ended with.
struct Attempt {
  std::optional<base::Error> error;  // none: status 200
  int status = 0;                    // 0: no answer
};

class metricClient final : public MetricClient {
 public:
  metricClient(SignerPtr signer, std::string url, std::string region, std::string serviceName,
               std::chrono::milliseconds batchMaxTime, kez::transport::HTTPClientPtr httpClient,
               logger::LoggerPtr logger, MetricClientOptions options)
      : signer_(std::move(signer)),
        region_(std::move(region)),
        url_(std::move(url)),
        httpClient_(std::move(httpClient)),
        serviceName_(std::move(serviceName)),
        logger_(std::move(logger)),
        options_(options),
        interval_(batchMaxTime.count() > 0 ? batchMaxTime : std::chrono::milliseconds(1)) {
    auto cancellable = kez::platform::Context::WithCancel(kez::platform::Context::Background());
    sendContext_ = cancellable.ctx;
    cancelSends_ = cancellable.cancel;
    batch_.reserve(options_.BatchLimit);
    batcher_ = std::thread([this, start = std::chrono::steady_clock::now()] { RunBatcher(start); });
  }

  ~metricClient() override {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    cancelSends_();
    cv_.notify_all();
    batcher_.join();
    // Sending threads end promptly: their requests and waits were cancelled.
    for (auto& s : senders_) s.thread.join();
  }

  void AddDimension(const Dimension& d, Value v) override {
    bool ok = Cast(d, v);
    {
      std::lock_guard lock(headerMu_);
      header_[d] = std::move(v);
    }
    if (!ok) ReportInvalidKind(d);
  }

  void CollectMetric(MetricPtr m) override {
    if (!m) return;
    if (logger_->Enabled(logger::Level::Debug)) {
      std::string text;
      try {
        text = m->ToJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      } catch (const std::exception&) {
      }
      logger_->Debug(fmt::format("CollectMetric: {}", text));
    }
    std::lock_guard lock(mu_);
    if (batch_.size() >= options_.BatchLimit) {
      // The full batch is handed to the batching thread, which starts its
      // upload; the metric opens the next batch.
      sealed_.push_back(std::move(batch_));
      batch_ = Batch();
      batch_.reserve(options_.BatchLimit);
      cv_.notify_all();
    }
    batch_.push_back(std::move(m));
  }

  std::optional<DimensionMap> Dimensions() override {
    std::lock_guard lock(headerMu_);
    return header_;
  }

  std::string DumpMetrics() override {
    auto doc = MarshalJSON();
    return doc ? *doc : std::string();
  }

  void Finalize() override {
    logger_->Debug("Finalizing metrics");
    std::unique_lock lock(mu_);
    const uint64_t ticket = ++finalAsked_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return finalDone_ >= ticket || stop_; });
  }

  bool IsAPIAccessible() override {
    Attempt a = Send("test request", /*json=*/false);
    if (!a.error) return true;
    if (a.status == 0) {
      logger_->Debug(fmt::format("Accessing metric client API failed with error: {}", a.error->What()));
    } else {
      logger_->Debug(fmt::format("Accessing metric client API failed with HTTP code {}", a.status));
    }
    return false;
  }

  base::Result<std::string> MarshalJSON() override {
    std::lock_guard lock(mu_);
    return Document(batch_);
  }

  base::Status SendMetrics() override {
    std::string doc;
    {
      std::lock_guard lock(mu_);
      auto d = Document(batch_);
      if (!d) return base::Fail(d.error());
      doc = std::move(*d);
      batch_ = Batch();
      batch_.reserve(options_.BatchLimit);
    }
    logger_->Debug("Manually called SendMetrics");
    return SendWithRetries(doc);
  }

  void SetDimensions(std::optional<DimensionMap> m) override {
    if (!m) return;
    std::vector<Dimension> invalid;
    for (auto& [d, v] : *m) {
      if (!Cast(d, v)) invalid.push_back(d);
    }
    {
      std::lock_guard lock(headerMu_);
      header_ = std::move(*m);
    }
    for (const auto& d : invalid) ReportInvalidKind(d);
  }

 private:
  struct Sender {
    std::thread thread;
    bool done = false;
  };

  void ReportInvalidKind(const Dimension& d) { CollectMetric(NewPingMetric("invalid_metric_type_from_" + d.MetricName)); }

  // The upload document of the header and `batch`. Values JSON cannot hold
  // (non-finite numbers, broken UTF-8) are written as null or replaced, so
  // one bad value never holds a batch back.
  base::Result<std::string> Document(const Batch& batch) {
    try {
      nlohmann::ordered_json doc;
      {
        std::lock_guard lock(headerMu_);
        doc["header"]["dimensions"] = DimensionsJson(header_);
      }
      auto& payload = doc["payload"] = nlohmann::ordered_json::array();
      for (const auto& m : batch) {
        if (m) payload.push_back(m->ToJson());
      }
      return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception& e) {
      return base::Fail(std::string("cannot write the metrics document: ") + e.what());
    }
  }

  void RunBatcher(std::chrono::steady_clock::time_point start) {
    auto nextTick = start + interval_;
    std::unique_lock lock(mu_);
    while (!stop_) {
      ReapSendersLocked();
      if (!sealed_.empty()) {
        Batch full = std::move(sealed_.front());
        sealed_.pop_front();
        StartUploadLocked(std::move(full), lock);
        continue;
      }
      if (finalAsked_ > finalDone_) {
        const uint64_t ticket = finalAsked_;
        Batch last = std::move(batch_);
        batch_ = Batch();
        batch_.reserve(options_.BatchLimit);
        lock.unlock();
        if (!last.empty()) {
          auto doc = Document(last);
          if (doc) {
            logger_->Debug("Sending last metrics");
            (void)SendWithRetries(*doc);
          }
        }
        lock.lock();
        // Uploads already under way are part of what Finalize delivers.
        cv_.wait(lock, [&] { return stop_ || inFlight_ == 0; });
        finalDone_ = ticket;
        cv_.notify_all();
        continue;
      }
      auto now = std::chrono::steady_clock::now();
      if (now >= nextTick) {
        while (nextTick <= now) nextTick += interval_;
        if (!batch_.empty()) {
          Batch due = std::move(batch_);
          batch_ = Batch();
          batch_.reserve(options_.BatchLimit);
          StartUploadLocked(std::move(due), lock);
        }
        continue;
      }
      cv_.wait_until(lock, nextTick, [&] {
        return stop_ || !sealed_.empty() || finalAsked_ > finalDone_ || finishedSenders_ > 0;
      });
    }
  }

  // Serialises the batch and starts its sending thread; the lock is let go
  // while the document is written.
  void StartUploadLocked(Batch batch, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    auto doc = Document(batch);
    lock.lock();
    if (!doc || stop_) return;
    ++inFlight_;
    senders_.emplace_back();
    auto it = std::prev(senders_.end());
    it->thread = std::thread([this, it, text = std::move(*doc)] {
      (void)SendWithRetries(text);
      std::lock_guard guard(mu_);
      it->done = true;
      --inFlight_;
      ++finishedSenders_;
      cv_.notify_all();
    });
  }

  void ReapSendersLocked() {
    if (finishedSenders_ == 0) return;
    for (auto it = senders_.begin(); it != senders_.end();) {
      if (!it->done) {
        ++it;
        continue;
      }
      it->thread.join();  // it has set `done` as its last step
      it = senders_.erase(it);
      --finishedSenders_;
    }
  }

  base::Status SendWithRetries(const std::string& doc) {
    logger_->Debug("Sending metrics");
    base::Error last;
    for (int attempt = 1; attempt <= options_.MaxAttempts; ++attempt) {
      Attempt a = Send(doc, /*json=*/true);
      if (!a.error) return {};
      last = *a.error;
      if (a.status == 400 || a.status == 403) break;
      std::unique_lock lock(mu_);
      if (cv_.wait_for(lock, options_.RetryWaitUnit * attempt, [&] { return stop_; })) break;
    }
    logger_->Error(fmt::format("All retries in SendMetrics failed with last error: {}", last.What()));
    return base::Fail(last);
  }

  // One signed POST of `body`; the outcome of the signing is not looked at,
  // so an unsigned request is sent and the service's answer decides.
  Attempt Send(const std::string& body, bool json) {
    auto view = kezutils::NewRequestView("POST", url_);
    if (!view) return {view.error(), 0};
    if (json) kez::signer::v4::SetHeader(view->header, "Content-Type", "application/json");
    view->content_length = static_cast<int64_t>(body.size());
    (void)signer_->Sign(*view, body, serviceName_, region_, std::chrono::system_clock::now());
    auto request = kezutils::ToTransportRequest(*view, body);
    request.Ctx = sendContext_;
    auto [response, err] = httpClient_->Do(request, /*follow_redirects=*/false);
    if (err || !response) return {base::Error(err ? err->What() : "no answer"), 0};
    auto text = kezutils::ReadAndClose(*response);
    if (response->StatusCode == 200) return {};
    std::string bodyText = text ? *text : std::string();
    logger_->Error(fmt::format("SendMetrics failed with status: {}: {}", response->Status, bodyText));
    return {base::Error(fmt::format("Response code was not 200. It was {}: {}", response->Status, bodyText)),
            response->StatusCode};
  }

  const SignerPtr signer_;
  std::mutex headerMu_;
  DimensionMap header_;  // guarded by headerMu_
  const std::string region_;
  const std::string url_;
  const kez::transport::HTTPClientPtr httpClient_;
  const std::string serviceName_;
  const logger::LoggerPtr logger_;
  const MetricClientOptions options_;
  const std::chrono::milliseconds interval_;
  kez::platform::Context sendContext_ = kez::platform::Context::Background();
  std::function<void()> cancelSends_;

  // Everything below is guarded by mu_.
  std::mutex mu_;
  std::condition_variable cv_;
  Batch batch_;               // the batch being filled
  std::list<Batch> sealed_;   // full batches waiting for the batching thread
  uint64_t finalAsked_ = 0;   // Finalize requests made
  uint64_t finalDone_ = 0;    // Finalize requests answered
  int inFlight_ = 0;          // uploads on sending threads
  int finishedSenders_ = 0;   // sending threads that wait to be joined
  std::list<Sender> senders_;
  bool stop_ = false;
  std::thread batcher_;
};

}  // namespace

MetricClientPtr NewMetricClientWithLogger(SignerPtr signer, std::string url, std::string region,
                                          std::string serviceName, std::chrono::milliseconds batchMaxTime,
                                          kez::transport::HTTPClientPtr httpClient, logger::LoggerPtr logger,
                                          MetricClientOptions options) {
  if (!logger) logger = std::make_shared<logger::Logger>("", std::make_shared<DiscardSink>(), logger::Level::Panic);
  return std::make_shared<metricClient>(std::move(signer), std::move(url), std::move(region), std::move(serviceName),
                                        batchMaxTime, std::move(httpClient), std::move(logger), options);
}

MetricClientPtr NewMetricClient(SignerPtr signer, std::string url, std::string region, std::string serviceName,
                                std::chrono::milliseconds batchMaxTime, kez::transport::HTTPClientPtr httpClient,
                                MetricClientOptions options) {
  return NewMetricClientWithLogger(std::move(signer), std::move(url), std::move(region), std::move(serviceName),
                                   batchMaxTime, std::move(httpClient), nullptr, options);
}

}  // namespace vytrig::metrics
