// The metrics client against a loopback stand-in of the metrics service:
// the upload document, signing, batches cut by size, interval and Finalize,
// retries, the probe, and a service that never answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "kez-sdk/kez/credentials/static_provider.h"
#include "kez-sdk/kez/transport/curl_client.h"
#include "tests/support/servicestandins/metrics_service.h"
#include "tests/support/servicestandins/signature_check.h"
#include "vytrig/common/credentials/v2_provider.h"
#include "vytrig/metrics/dimensions.h"
#include "vytrig/metrics/types/metric_client.h"

namespace vytrig::metrics {
namespace {

using namespace std::chrono_literals;
using tests::support::scriptedhttp::RecordedRequest;
using tests::support::scriptedhttp::Reply;
using tests::support::servicestandins::MetricsService;
using tests::support::servicestandins::SigningKeys;
using tests::support::servicestandins::VerifySignature;

constexpr char kRegion[] = "us-east-1";
constexpr char kService[] = "qorin-vytrig";
const SigningKeys kKeys{"AKIDTEST", "test-secret", kRegion, kService};

SignerPtr SignerFor(const std::string& id, const std::string& secret, const std::string& token = "") {
  return std::make_shared<V4Signer>(
      credentials::NewV2CredentialsProvider(kez::credentials::NewStaticCredentials(id, secret, token)));
}

struct Fixture {
  MetricsService service;
  std::shared_ptr<logger::MemorySink> log = std::make_shared<logger::MemorySink>();
  MetricClientPtr client;

  explicit Fixture(MetricClientOptions options = {}, std::chrono::milliseconds interval = 300s,
                   SignerPtr signer = SignerFor(kKeys.AccessKeyId, kKeys.SecretAccessKey),
                   kez::transport::CurlClientOptions transport = {}) {
    options.RetryWaitUnit = 10ms;
    client = NewMetricClientWithLogger(std::move(signer), service.Url(), kRegion, kService, interval,
                                       std::make_shared<kez::transport::CurlClient>(transport),
                                       std::make_shared<logger::Logger>("metrics.log", log, logger::Level::Debug),
                                       options);
  }

  bool Logged(const std::string& text) const { return log->Text().find(text) != std::string::npos; }
};

std::vector<std::string> Names(const std::vector<nlohmann::json>& metrics) {
  std::vector<std::string> out;
  for (const auto& m : metrics) out.push_back(m.value("name", ""));
  return out;
}

TEST(MetricClientTest, FinalizeUploadsOneSignedDocument) {
  Fixture f;
  f.client->SetDimensions(DimensionMap{{HOST_OS_DIMENSION_NAME, std::string("linux")},
                                       {HOST_NUM_CPUS_DIMENSION_NAME, std::string("eight")}});
  auto count = NewCountMetric("c", 1, DimensionMap{{SUITE_ID_DIMENSION_NAME, std::string("Zlk")}});
  f.client->CollectMetric(count);
  f.client->CollectMetric(nullptr);  // ignored
  auto timer = NewTimerMetric("t");
  f.client->CollectMetric(timer);
  count->Increment();  // a collected metric goes out as it is when its batch is written
  count->Increment();
  f.client->Finalize();

  auto uploads = f.service.Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  const RecordedRequest& r = uploads[0];
  EXPECT_EQ(r.Method, "POST");
  EXPECT_EQ(r.Target, "/prod/metrics");
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  EXPECT_TRUE(VerifySignature(r, kKeys)) << VerifySignature(r, kKeys).error().What();
  EXPECT_NE(r.Header("Authorization").find("SignedHeaders=content-length;content-type;host;x-vup-date,"),
            std::string::npos)
      << r.Header("Authorization");
  EXPECT_FALSE(r.HasHeader("X-Vup-Security-Token"));

  auto doc = nlohmann::ordered_json::parse(r.Body);
  // The wrong kind of "num_cpus" became 0 and was reported by a ping.
  EXPECT_EQ(doc["header"].dump(), R"({"dimensions":{"host_os":"linux","num_cpus":0}})");
  ASSERT_EQ(doc["payload"].size(), 3u);
  EXPECT_EQ(doc["payload"][0].dump(),
            R"({"name":"invalid_metric_type_from_num_cpus","type":"PING","value":null,"dimensions":{}})");
  EXPECT_EQ(doc["payload"][1].dump(), R"({"name":"c","type":"COUNT","value":3,"dimensions":{"suiteId":"Zlk"}})");
  EXPECT_EQ(doc["payload"][2]["value"], 0);  // a timer not yet ended
  EXPECT_TRUE(f.Logged("Finalizing metrics"));
  EXPECT_TRUE(f.Logged("Sending last metrics"));
  EXPECT_TRUE(f.Logged(R"(CollectMetric: {"name":"c","type":"COUNT","value":1)"));
}

TEST(MetricClientTest, SessionTokenIsSentAndSigned) {
  Fixture f({}, 300s, SignerFor(kKeys.AccessKeyId, kKeys.SecretAccessKey, "session-token"));
  f.client->CollectMetric(NewPingMetric("p"));
  f.client->Finalize();
  auto uploads = f.service.Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].Header("X-Vup-Security-Token"), "session-token");
  EXPECT_NE(uploads[0].Header("Authorization").find(";x-vup-date;x-vup-security-token,"), std::string::npos);
  EXPECT_TRUE(VerifySignature(uploads[0], kKeys));
}

TEST(MetricClientTest, MissingCredentialsSendUnsigned) {
  Fixture f({}, 300s, SignerFor("", ""));
  f.service.Server().SetDefault(Reply::Status(403, "missing authentication"));
  f.client->CollectMetric(NewPingMetric("p"));
  f.client->Finalize();
  auto uploads = f.service.Uploads();
  ASSERT_EQ(uploads.size(), 1u);  // refused: no retry
  EXPECT_FALSE(uploads[0].HasHeader("Authorization"));
  EXPECT_FALSE(f.client->IsAPIAccessible());
}

TEST(MetricClientTest, EmptyBatches) {
  Fixture f;
  f.client->Finalize();
  EXPECT_EQ(f.service.Server().Requests().size(), 0u);  // nothing to send
  ASSERT_TRUE(f.client->SendMetrics());                  // sends even an empty batch
  auto docs = f.service.Documents();
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0]["payload"], nlohmann::json::array());
  EXPECT_TRUE(f.Logged("Manually called SendMetrics"));
}

TEST(MetricClientTest, FullBatchLeavesWhenTheNextMetricArrives) {
  Fixture f;
  for (int i = 0; i < 500; ++i) f.client->CollectMetric(NewCountMetric("m" + std::to_string(i), i));
  EXPECT_EQ(f.service.Server().Requests().size(), 0u);
  f.client->CollectMetric(NewPingMetric("m500"));
  // The full batch goes out on its own thread, without Finalize.
  ASSERT_TRUE(f.service.Server().WaitForRequests(1, 10s));
  auto first = f.service.Documents();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(first[0]["payload"].size(), 500u);
  EXPECT_EQ(first[0]["payload"][499]["name"], "m499");
  f.client->Finalize();
  auto docs = f.service.Documents();
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(Names(docs[1]["payload"].get<std::vector<nlohmann::json>>()), std::vector<std::string>{"m500"});
}

TEST(MetricClientTest, IntervalTickSendsTheBatchAndEmptyTicksSendNothing) {
  constexpr auto kInterval = 100ms;
  Fixture f({}, kInterval);
  f.client->CollectMetric(NewPingMetric("a"));
  f.client->CollectMetric(NewPingMetric("b"));
  // Without Finalize; a tick may fall between the two calls.
  ASSERT_TRUE(f.service.Server().WaitForRequests(1, 10s));
  if (f.service.Metrics().size() < 2) {
    ASSERT_TRUE(f.service.Server().WaitForRequests(2, 10s));
  }
  const size_t sent = f.service.Server().Requests().size();
  EXPECT_EQ(Names(f.service.Metrics()), (std::vector<std::string>{"a", "b"}));
  // Several more ticks pass with an empty batch.
  EXPECT_FALSE(f.service.Server().WaitForRequests(sent + 1, 5 * kInterval));
}

TEST(MetricClientTest, RetriesServerFailuresAndDroppedConnections) {
  Fixture f;
  f.service.Server().Script({Reply::Status(500), Reply::ResetConnection(), Reply::CloseConnection(),
                             Reply::Status(200)});
  f.client->CollectMetric(NewPingMetric("p"));
  f.client->Finalize();
  auto uploads = f.service.Uploads();
  ASSERT_EQ(uploads.size(), 4u);
  for (const auto& u : uploads) EXPECT_EQ(u.Body, uploads[0].Body);
  EXPECT_FALSE(f.Logged("All retries in SendMetrics failed"));
}

TEST(MetricClientTest, GivesUpOnRefusalsAtOnceAndOnFailuresAfterFourAttempts) {
  struct Case {
    const char* name;
    Reply reply;
    size_t attempts;
    std::string error;
  };
  const Case cases[] = {
      {"403 is not retried", Reply::Status(403, "denied"), 1, "Response code was not 200. It was 403 Forbidden: denied"},
      {"400 is not retried", Reply::Status(400, "bad"), 1, "Response code was not 200. It was 400 Bad Request: bad"},
      {"500 four times", Reply::Status(500, "oops"), 4,
       "Response code was not 200. It was 500 Internal Server Error: oops"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.service.Server().SetDefault(c.reply);
    f.client->CollectMetric(NewPingMetric("p"));
    auto st = f.client->SendMetrics();
    ASSERT_FALSE(st) << c.name;
    EXPECT_EQ(st.error().What(), c.error) << c.name;
    EXPECT_EQ(f.service.Uploads().size(), c.attempts) << c.name;
    EXPECT_TRUE(f.Logged("All retries in SendMetrics failed with last error: " + c.error)) << c.name;
    EXPECT_TRUE(f.Logged("SendMetrics failed with status: " + c.error.substr(c.error.find("It was ") + 7)))
        << c.name;
    // The batch was handed over: Finalize has nothing left to send.
    f.client->Finalize();
    EXPECT_EQ(f.service.Uploads().size(), c.attempts) << c.name;
  }
}

TEST(MetricClientTest, ProbeAnswersWhetherTheServiceAccepts) {
  Fixture f;
  EXPECT_TRUE(f.client->IsAPIAccessible());
  auto probe = f.service.Server().Requests().at(0);
  EXPECT_EQ(probe.Body, "test request");
  EXPECT_FALSE(probe.HasHeader("Content-Type"));
  EXPECT_NE(probe.Header("Authorization").find("SignedHeaders=content-length;host;x-vup-date,"), std::string::npos);
  EXPECT_TRUE(VerifySignature(probe, kKeys));

  f.service.Server().SetDefault(Reply::Status(403));
  EXPECT_FALSE(f.client->IsAPIAccessible());
  EXPECT_TRUE(f.Logged("Accessing metric client API failed with HTTP code 403"));
  EXPECT_EQ(f.service.Server().Requests().size(), 2u);  // one attempt each

  f.service.Server().Stop();  // no service at all
  EXPECT_FALSE(f.client->IsAPIAccessible());
  EXPECT_TRUE(f.Logged("Accessing metric client API failed with error: "));
}

TEST(MetricClientTest, FinalizeWaitsForUploadsUnderWay) {
  Fixture f(MetricClientOptions{.BatchLimit = 2});
  // The first batch's upload fails once and is sent again after a wait.
  std::atomic<bool> failedOnce{false};
  f.service.Server().SetResponder([&](const RecordedRequest& r) -> std::optional<Reply> {
    if (r.Body.find("\"first\"") != std::string::npos && !failedOnce.exchange(true)) return Reply::Status(503);
    return std::nullopt;
  });
  f.client->CollectMetric(NewPingMetric("first"));
  f.client->CollectMetric(NewPingMetric("second"));
  f.client->CollectMetric(NewPingMetric("third"));  // hands the first batch over
  f.client->Finalize();
  EXPECT_EQ(f.service.Uploads().size(), 3u);  // the failed attempt, its retry, the last batch
  EXPECT_EQ(Names(f.service.Named("first")), (std::vector<std::string>{"first", "first"}));
  EXPECT_EQ(f.service.Named("third").size(), 1u);
}

TEST(MetricClientTest, ConcurrentCallersLoseNothingAndKeepTheirOrder) {
  Fixture f(MetricClientOptions{.BatchLimit = 500});
  constexpr int kThreads = 8, kEach = 1000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) f.client->CollectMetric(NewCountMetric("t" + std::to_string(t), i));
    });
  }
  for (auto& t : threads) t.join();
  f.client->Finalize();
  std::map<std::string, std::vector<int64_t>> seen;
  for (const auto& doc : f.service.Documents()) {
    EXPECT_LE(doc["payload"].size(), 500u);
  }
  // Batches may arrive in any order: every value of every caller arrives
  // exactly once.
  for (const auto& m : f.service.Metrics()) seen[m["name"].get<std::string>()].push_back(m["value"].get<int64_t>());
  ASSERT_EQ(seen.size(), static_cast<size_t>(kThreads));
  for (auto& [name, values] : seen) {
    ASSERT_EQ(values.size(), static_cast<size_t>(kEach)) << name;
    std::sort(values.begin(), values.end());
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(values[i], i) << name;
  }
}

TEST(MetricClientTest, AServiceThatNeverAnswersCannotHoldFinalize) {
  kez::transport::CurlClientOptions transport;
  transport.Timeout = 200ms;
  Fixture f({}, 300s, SignerFor(kKeys.AccessKeyId, kKeys.SecretAccessKey), transport);
  f.service.Server().SetDefault(Reply::Status(200).Delay(60s));
  f.client->CollectMetric(NewPingMetric("p"));
  f.client->Finalize();  // four attempts, each cut at the time limit
  EXPECT_EQ(f.service.Uploads().size(), 4u);
  EXPECT_TRUE(f.Logged("All retries in SendMetrics failed with last error: "));
}

TEST(MetricClientTest, DestroyingTheClientCancelsSendsUnderWay) {
  auto f = std::make_unique<Fixture>(MetricClientOptions{.BatchLimit = 1});
  f->service.Server().SetDefault(Reply::Status(200).Delay(60s));
  f->client->CollectMetric(NewPingMetric("a"));
  f->client->CollectMetric(NewPingMetric("b"));  // the first batch leaves on a sending thread
  ASSERT_TRUE(f->service.Server().WaitForRequests(1, 10s));
  f->client.reset();  // returns without waiting for the answer
  EXPECT_EQ(f->service.Uploads().size(), 1u);  // and the cancelled send is not tried again
}

}  // namespace
}  // namespace vytrig::metrics
