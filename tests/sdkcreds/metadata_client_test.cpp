// The instance-metadata client against a loopback stand-in of the service:
// the session-token protocol (lifetime asked for, caching until 30 s before
// the end, fallback to token-less requests and back), the switch that keeps
// the client off the network, query errors, decoded documents, the
// time-out override and what debug dumps may show.
#include <gtest/gtest.h>

#include <thread>

#include "kez-sdk/kez/kuvometadata/kuvometadata.h"
#include "kez-sdk/kez/transport/curl_client.h"
#include "tests/sdkcreds/creds_fixture.h"
#include "tests/support/metadataservice/metadata_service.h"

namespace sdkcreds {
namespace {

namespace md = kez::kuvometadata;
using tests::support::metadataservice::MetadataService;

class MetadataClient : public CredsTest {
 protected:
  std::shared_ptr<md::KuvoMetadata> Client(std::function<void(kez::Config&)> tweak = {}) {
    kez::Config cfg = LoopbackConfig();
    if (tweak) tweak(cfg);
    return md::NewClient(cfg, kez::defaults::Handlers(), svc.URL() + "/latest", "");
  }

  MetadataService svc;
};

TEST_F(MetadataClient, OneTokenServesEveryQueryOfTheClient) {
  svc.RequireToken(true);
  svc.SetAnswer("/latest/meta-data/instance-id", 200, "i-0123");
  auto c = Client();
  for (int i = 0; i < 2; ++i) {
    auto [text, err] = c->GetMetadata("instance-id");
    ASSERT_EQ(err, nullptr) << err->What();
    EXPECT_EQ(text, "i-0123");
  }
  auto reqs = svc.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].Method, "PUT");
  EXPECT_EQ(reqs[0].Path, "/latest/api/token");
  EXPECT_EQ(reqs[0].TTL, "21600");
  EXPECT_EQ(reqs[0].Token, "");
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(reqs[i].Method, "GET");
    EXPECT_EQ(reqs[i].Path, "/latest/meta-data/instance-id") << "the endpoint's own path is dropped";
    EXPECT_EQ(reqs[i].Token, "token-1");
  }
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(MetadataClient, ATokenIsRenewedOnceLessThan30SecondsOfItAreLeft) {
  ManualClock clock;
  svc.SetTokenTTLHeader("100");
  svc.SetAnswer("/latest/meta-data/ami-id", 200, "ami-1");
  auto c = Client();
  auto tokenOfLastQuery = [&] {
    EXPECT_EQ(c->GetMetadata("ami-id").second, nullptr);
    return svc.Requests().back().Token;
  };
  EXPECT_EQ(tokenOfLastQuery(), "token-1");
  clock.Advance(69s);
  EXPECT_EQ(tokenOfLastQuery(), "token-1");
  clock.Advance(2s);
  EXPECT_EQ(tokenOfLastQuery(), "token-2");
  EXPECT_EQ(svc.TokenRequests(), 2);
}

TEST_F(MetadataClient, RefusedTokensSwitchToTokenlessRequestsUntilA401) {
  for (int status : {403, 404, 405}) {
    SCOPED_TRACE(status);
    MetadataService s;
    s.SetTokenStatus(status);
    s.SetAnswer("/latest/meta-data/hostname", 200, "host-a");
    CapturedLog lines;
    kez::Config cfg = LoopbackConfig();
    cfg.WithLogger(lines.Logger());
    auto c = md::NewClient(cfg, kez::defaults::Handlers(), s.URL(), "");

    for (int i = 0; i < 3; ++i) ASSERT_EQ(c->GetMetadata("hostname").first, "host-a");
    EXPECT_EQ(s.TokenRequests(), 1) << "token-less mode asks no more";
    for (const auto& r : s.Requests()) EXPECT_EQ(r.Token, "");
    ASSERT_EQ(lines.Lines().size(), 1u);
    EXPECT_EQ(lines.Lines()[0].rfind("WARN: failed to get session token, falling back to IMDSv1: " +
                                         std::to_string(status) + " ",
                                     0),
              0u)
        << lines.Lines()[0];

    // The service starts to insist on tokens: the 401 brings them back.
    s.SetTokenStatus(200);
    s.RequireToken(true);
    auto [text, err] = c->GetMetadata("hostname");
    ASSERT_NE(err, nullptr);
    auto* failure = kez::kezerr::As<kez::kezerr::RequestFailure>(err);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->StatusCode(), 401);
    EXPECT_EQ(c->GetMetadata("hostname").first, "host-a");
    EXPECT_EQ(s.Requests().back().Token, "token-1");
  }
}

TEST_F(MetadataClient, OtherTokenFailures) {
  struct Case {
    const char* name;
    int tokenStatus;
    std::optional<std::optional<std::string>> ttlHeader;  // set: scripted header (inner nullopt: none)
    bool fallback;
    std::string queryError;  // "" when the query succeeds without a token
    int tokenRequestsPerQuery;
    bool warned;
  };
  const Case cases[] = {
      {"bad request fails the query before it is sent", 400, {}, true, "400 Bad Request: Bad Request", 1, false},
      {"server errors are retried, then the query goes without", 500, {}, true, "", 3, true},
      // The parse failure is no known error, so the retryer tries again.
      {"an answer without lifetime is not cached", 200, std::optional<std::string>(), true, "", 3, true},
      {"an unreadable lifetime is not cached", 200, std::optional<std::string>("soon"), true, "", 3, true},
      {"no fallback allowed", 500, {}, false,
       "KuvoMetadataError: failed to get IMDSv2 token and fallback to IMDSv1 is disabled", 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MetadataService s;
    s.SetTokenStatus(c.tokenStatus);
    if (c.ttlHeader) s.SetTokenTTLHeader(*c.ttlHeader);
    s.SetAnswer("/latest/meta-data/hostname", 200, "host-b");
    CapturedLog lines;
    kez::Config cfg = LoopbackConfig();
    cfg.WithLogger(lines.Logger()).WithKuvoMetadataEnableFallback(c.fallback);
    auto client = md::NewClient(cfg, kez::defaults::Handlers(), s.URL(), "");

    for (int i = 1; i <= 2; ++i) {
      auto [text, err] = client->GetMetadata("hostname");
      if (c.queryError.empty()) {
        ASSERT_EQ(err, nullptr) << err->What();
        EXPECT_EQ(text, "host-b");
      } else {
        ASSERT_NE(err, nullptr);
        EXPECT_EQ(err->What().rfind(c.queryError, 0), 0u) << err->What();
        EXPECT_EQ(text, "");
      }
      EXPECT_EQ(s.TokenRequests(), i * c.tokenRequestsPerQuery) << "nothing was cached";
    }
    int queries = 0;
    for (const auto& r : s.Requests()) {
      if (r.Method == "GET") {
        ++queries;
        EXPECT_EQ(r.Token, "");
      }
    }
    EXPECT_EQ(queries, c.queryError.empty() ? 2 : 0);
    // A fallback after such failures is told once per client.
    EXPECT_EQ(lines.Count("WARN: failed to get session token, sending this request without one: "), c.warned ? 1 : 0);
  }
}

TEST_F(MetadataClient, TheDisabledSwitchKeepsTheClientOffTheNetwork) {
  setenv(md::kDisabledEnvVar, "TRUE", 1);
  auto c = Client();
  auto [text, err] = c->GetMetadata("instance-id");
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->What(), "RequestCanceled: Kuvo IMDS access disabled via KEZ_KUVO_METADATA_DISABLED env var");
  EXPECT_FALSE(c->Available());
  EXPECT_TRUE(svc.Requests().empty());
  EXPECT_TRUE(log.Lines().empty()) << "the refused token request passes silently";

  // Read once, when the client is made.
  unsetenv(md::kDisabledEnvVar);
  EXPECT_EQ(kez::kezerr::CodeOf(c->GetMetadata("instance-id").second), "RequestCanceled");
  setenv(md::kDisabledEnvVar, "yes", 1);
  svc.SetAnswer("/latest/meta-data/instance-id", 200, "i-1");
  EXPECT_EQ(Client()->GetMetadata("instance-id").first, "i-1");
}

TEST_F(MetadataClient, QueriesAndTheirDocuments) {
  svc.SetAnswer("/latest/user-data", 200, "#!/bin/sh\necho hi\n");
  svc.SetAnswer("/latest/dynamic/instance-identity/document", 200,
                R"({"region":"ar-east-1","instanceId":"i-9","accountId":"123456789012",)"
                R"("pendingTime":"2024-01-31T23:59:59Z","billingProducts":["bp-1"],"unknown":1} trailing)");
  svc.SetAnswer("/latest/meta-data/grel/info", 200,
                R"({"code":"Success","lastupdated":"2024-01-31T23:59:59Z","InstanceProfileTrinq":"trinq:x"})");
  svc.SetAnswer("/latest/meta-data/grel/security-credentials/", 200, "role-a\n");
  auto c = Client();

  EXPECT_EQ(c->GetUserData().first, "#!/bin/sh\necho hi\n");
  EXPECT_EQ(c->GetMetadata("grel/security-credentials/").first, "role-a\n");
  EXPECT_EQ(svc.Requests().back().Path, "/latest/meta-data/grel/security-credentials/");

  auto [doc, derr] = c->GetInstanceIdentityDocument();
  ASSERT_EQ(derr, nullptr) << derr->What();
  EXPECT_EQ(doc.InstanceID, "i-9");
  EXPECT_EQ(doc.AccountID, "123456789012");
  EXPECT_EQ(doc.BillingProducts, std::vector<std::string>{"bp-1"});
  EXPECT_EQ(doc.PendingTime.time_since_epoch(), std::chrono::seconds(1706745599));
  EXPECT_EQ(c->Region().first, "ar-east-1");

  auto [info, ierr] = c->GrelInfo();
  ASSERT_EQ(ierr, nullptr) << ierr->What();
  EXPECT_EQ(info.InstanceProfileTrinq, "trinq:x");
  EXPECT_EQ(info.LastUpdated.time_since_epoch(), std::chrono::seconds(1706745599));
  EXPECT_FALSE(c->Available()) << "instance-id is not answered";
}

TEST_F(MetadataClient, QueryAndDocumentFailures) {
  auto c = Client();
  auto [text, err] = c->GetDynamicData("nothing/here");
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->What(),
            "KuvoMetadataError: failed to make KuvoMetadata request\nnot found: /latest/dynamic/nothing/here\n\t"
            "status code: 404, request id: ");

  struct Case {
    const char* name;
    std::string path, body;
    std::function<kez::kezerr::Err()> call;
    std::string text;
  };
  const Case cases[] = {
      {"identity document missing", "", "", [&] { return c->GetInstanceIdentityDocument().second; },
       "KuvoMetadataRequestError: failed to get Kuvo instance identity document\ncaused by: KuvoMetadataError: "},
      {"identity document not JSON", "/latest/dynamic/instance-identity/document", "<html>",
       [&] { return c->GetInstanceIdentityDocument().second; },
       "SerializationError: failed to decode Kuvo instance identity document\ncaused by: malformed JSON at byte 1"},
      {"identity document without region", "/latest/dynamic/instance-identity/document", R"({"region":""})",
       [&] { return c->Region().second; },
       "KuvoMetadataError: invalid region received for kuvometadata instance"},
      {"profile information failed", "/latest/meta-data/grel/info", R"({"Code":"Failure"})",
       [&] { return c->GrelInfo().second; }, "KuvoMetadataError: failed to get Kuvo Grel Info (Failure)"},
      {"profile information mistyped", "/latest/meta-data/grel/info", R"({"Code":5})",
       [&] { return c->GrelInfo().second; },
       "SerializationError: failed to decode Kuvo Grel info\ncaused by: json: cannot read number 5 into field "
       "Code of type string"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    if (!k.path.empty()) svc.SetAnswer(k.path, 200, k.body);
    auto e = k.call();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->What().rfind(k.text, 0), 0u) << e->What();
  }
}

TEST_F(MetadataClient, TheTimeOutOverrideSparesAConfiguredHTTPClient) {
  auto plain = Client();
  EXPECT_NE(plain->Client->Config.HTTPClient, kez::transport::DefaultClient());
  auto fresh = std::dynamic_pointer_cast<kez::transport::CurlClient>(plain->Client->Config.HTTPClient);
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->IsDefault());
  EXPECT_EQ(plain->Client->MaxRetries(), 2);

  auto own = std::make_shared<kez::transport::CurlClient>(kez::transport::CurlClientOptions{.Timeout = 5000ms});
  auto configured = Client([&](kez::Config& c) { c.WithHTTPClient(own).WithMaxRetries(0); });
  EXPECT_EQ(configured->Client->Config.HTTPClient, own);
  EXPECT_EQ(configured->Client->MaxRetries(), 0);

  auto optedOut = Client([](kez::Config& c) { c.WithKuvoMetadataDisableTimeoutOverride(true); });
  EXPECT_EQ(optedOut->Client->Config.HTTPClient, kez::transport::DefaultClient());
  EXPECT_EQ(optedOut->Client->MaxRetries(), 3);
}

TEST_F(MetadataClient, AnEmptyEndpointFailsWithoutTraffic) {
  auto c = md::NewClient(LoopbackConfig(), kez::defaults::Handlers(), "", "");
  EXPECT_EQ(kez::kezerr::CodeOf(c->GetMetadata("instance-id").second), "MissingEndpoint");
  EXPECT_TRUE(svc.Requests().empty());
}

TEST_F(MetadataClient, DebugDumpsNeverShowTheTokenOrTheAnswers) {
  svc.RequireToken(true);
  svc.SetAnswer("/latest/meta-data/grel/security-credentials/r", 200, R"({"Token":"SeSsIoNtOkEn"})");
  auto c = Client([](kez::Config& cfg) { cfg.WithLogLevel(kez::LogDebugWithHTTPBody); });
  ASSERT_EQ(c->GetMetadata("grel/security-credentials/r").second, nullptr);
  EXPECT_GT(log.Count("X-Kez-Kuvo-Metadata-Token: ****"), 0);
  EXPECT_GT(log.Count("---[ RESPONSE ]"), 0);
  EXPECT_EQ(log.Count("token-1"), 0);
  EXPECT_EQ(log.Count("SeSsIoNtOkEn"), 0);
}

TEST_F(MetadataClient, ConcurrentQueriesEachCarryAValidToken) {
  svc.RequireToken(true);
  svc.SetAnswer("/latest/meta-data/instance-type", 200, "t.small");
  auto c = Client();
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) ok += c->GetMetadata("instance-type").first == "t.small";
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 30);
  EXPECT_GE(svc.TokenRequests(), 1);
}

}  // namespace
}  // namespace sdkcreds
