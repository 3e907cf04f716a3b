// The signed call to the update service against its loopback stand-in: the
// address and query, the signature, retries and the failures it reports.
#include <gtest/gtest.h>

#include "base/clock/clock.h"
#include "KarrowindLibs/kezutils/signed_http.h"
#include "KarrowindLibs/kezutils/sigvApi/sigv_api.h"
#include "kez-sdk/kez/credentials/static_provider.h"
#include "tests/support/servicestandins/signature_check.h"
#include "tests/support/servicestandins/update_service.h"

namespace kezutils::sigvapi {
namespace {

using namespace std::chrono_literals;
using tests::support::scriptedhttp::Reply;
using tests::support::servicestandins::SigningKeys;
using tests::support::servicestandins::UpdateService;
using tests::support::servicestandins::VerifySignature;

const SigningKeys kKeys{"AKIDTEST", "test-secret", kSigningRegion, "qorin-vytrig"};

kez::credentials::CredentialsPtr TestCredentials() {
  return kez::credentials::NewStaticCredentials(kKeys.AccessKeyId, kKeys.SecretAccessKey, "");
}

SigVAPI Handle(const std::string& base, CloudTestSuitesEndPointType kind, std::optional<Query> query = std::nullopt,
               std::chrono::milliseconds timeout = 5s) {
  auto api = NewCloudTestSuitesSigVAPIHandle(TestCredentials(), base, kKeys.Service, kind, timeout, query);
  EXPECT_TRUE(api) << api.error().What();
  return *api;
}

TEST(SignedCallTest, AddressOfEachEndpoint) {
  struct Case {
    const char* name;
    std::string base;
    CloudTestSuitesEndPointType kind;
    std::optional<Query> query;
    std::string want;
  };
  const Case cases[] = {
      {"no query", "https://u.example/prod", CloudTestSuitesEndPointType::CheckVersion, std::nullopt,
       "https://u.example/prod/checkversion"},
      {"trailing slashes dropped", "https://u.example/prod//", CloudTestSuitesEndPointType::LatestVyt,
       Query{{"TestSuiteType", {"Zlk"}}, {"HostOs", {"linux"}}},
       "https://u.example/prod/latestvyt?HostOs=linux&TestSuiteType=Zlk"},
      {"form encoding", "https://u.example/prod", CloudTestSuitesEndPointType::SupportedVersion,
       Query{{"KrwdVersion", {"4.9.0"}}, {"TestSuiteType", {"a b&c"}}},
       "https://u.example/prod/supportedversion?KrwdVersion=4.9.0&TestSuiteType=a+b%26c"},
      {"test suite", "https://u.example/prod", CloudTestSuitesEndPointType::TestSuite, Query{},
       "https://u.example/prod/testsuite?"},
  };
  for (const auto& c : cases) EXPECT_EQ(Handle(c.base, c.kind, c.query).Uri(), c.want) << c.name;

  auto unknown = NewCloudTestSuitesSigVAPIHandle(TestCredentials(), "https://u.example", "s",
                                                 static_cast<CloudTestSuitesEndPointType>(9), 1s, std::nullopt);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().What(), "unknown endpoint type provided to call backend");
}

TEST(SignedCallTest, SignedGetReachesTheService) {
  UpdateService service;
  service.Answer("latestvyt", 200, R"({"Success":true})");
  auto response = Handle(service.BaseUri(), CloudTestSuitesEndPointType::LatestVyt,
                         Query{{"TestSuiteType", {"Zlk"}}, {"HostOs", {"linux"}}})
                      .Call();
  ASSERT_TRUE(response) << response.error().What();
  EXPECT_EQ((*response)->StatusCode, 200);
  EXPECT_EQ(*ReadAndClose(**response), R"({"Success":true})");
  auto requests = service.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Method, "GET");
  EXPECT_EQ(requests[0].Target, "/prod/latestvyt?HostOs=linux&TestSuiteType=Zlk");
  EXPECT_EQ(requests[0].Body, "");
  auto verified = VerifySignature(requests[0], kKeys);
  EXPECT_TRUE(verified) << verified.error().What();
}

TEST(SignedCallTest, RetriesWhatMayPassAndReturnsTheRest) {
  struct Case {
    const char* name;
    std::vector<Reply> script;
    int wantStatus;  // 0: the call fails
    size_t wantRequests;
    std::chrono::milliseconds wantWaited;  // between attempts, growing
  };
  const Case cases[] = {
      // The transport itself sends again, at once, when a reused connection
      // is dropped before any answer: two waits for four requests.
      {"5xx, 429 and a dropped connection are retried",
       {Reply::Status(500), Reply::Status(429), Reply::ResetConnection(), Reply::Status(200)}, 200, 4, 300ms},
      {"a closed connection is retried", {Reply::CloseConnection(), Reply::Status(200)}, 200, 2, 100ms},
      {"501 is not retried", {Reply::Status(501)}, 501, 1, 0ms},
      {"4xx comes back as it is", {Reply::Status(403, R"({"Message":"denied"})")}, 403, 1, 0ms},
      {"retries used up", {Reply::Status(503), Reply::Status(503), Reply::Status(502), Reply::Status(500)}, 0, 4,
       700ms},
  };
  // The waits between attempts pass at once; the attempts are real.
  base::clock::FakeClock clock;
  clock.SetAdvanceOnSleep(true);
  base::clock::ScopedDefault useClock(clock);
  for (const auto& c : cases) {
    UpdateService service;
    service.Server().Script(c.script);
    auto start = clock.Monotonic();
    auto response = Handle(service.BaseUri(), CloudTestSuitesEndPointType::TestSuite).Call();
    if (c.wantStatus == 0) {
      ASSERT_FALSE(response) << c.name;
      EXPECT_EQ(response.error().What(), "unable to reach vytrig service, please try again later") << c.name;
    } else {
      ASSERT_TRUE(response) << c.name << ": " << response.error().What();
      EXPECT_EQ((*response)->StatusCode, c.wantStatus) << c.name;
    }
    EXPECT_EQ(service.Requests().size(), c.wantRequests) << c.name;
    EXPECT_EQ(clock.Monotonic() - start, c.wantWaited) << c.name;
  }
}

TEST(SignedCallTest, UnreachableOrSilentServiceEndsWithinTheTimeLimits) {
  base::clock::FakeClock clock;
  clock.SetAdvanceOnSleep(true);
  base::clock::ScopedDefault useClock(clock);
  std::string base;
  {
    UpdateService gone;
    base = gone.BaseUri();
  }
  auto refused = Handle(base, CloudTestSuitesEndPointType::LatestVyt).Call();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().What(), "unable to reach vytrig service, please try again later");

  UpdateService silent;
  silent.Server().SetDefault(Reply::Status(200).Delay(60s));
  auto timedOut = Handle(silent.BaseUri(), CloudTestSuitesEndPointType::LatestVyt, std::nullopt, 200ms).Call();
  ASSERT_FALSE(timedOut);
  EXPECT_EQ(timedOut.error().What(), "unable to reach vytrig service, please try again later");
  EXPECT_EQ(silent.Requests().size(), 4u);  // each attempt cut at the time limit
}

TEST(SignedCallTest, CredentialsThatCannotBeReadStopTheCall) {
  UpdateService service;
  auto api = NewCloudTestSuitesSigVAPIHandle(kez::credentials::NewStaticCredentials("", "", ""), service.BaseUri(),
                                             "qorin-vytrig", CloudTestSuitesEndPointType::LatestVyt, 1s,
                                             std::nullopt);
  ASSERT_TRUE(api);
  auto response = api->Call();
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().What(),
            "signing HTTP request with Kez creds failed with error : (EmptyStaticCreds: static credentials are "
            "empty)");
  EXPECT_TRUE(service.Requests().empty());
}

TEST(SignedCallTest, AnswersAreJsonObjects) {
  EXPECT_TRUE(DecodeAnswer(R"({"Success":true})"));
  EXPECT_EQ(*DecodeAnswer("null"), nlohmann::json::object());
  EXPECT_EQ(DecodeAnswer("oops").error().What(), "the update service's answer is not JSON (at byte 1)");
  EXPECT_EQ(DecodeAnswer("[1]").error().What(), "the update service's answer is not a JSON object");
}

}  // namespace
}  // namespace kezutils::sigvapi
