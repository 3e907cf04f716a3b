#include "kez-sdk/kez/corehandlers/handlers.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/clock/clock.h"
#include "kez-sdk/kez/credentials/static_provider.h"
#include "kez-sdk/kez/request/request.h"
#include "kez-sdk/kez/transport/errors.h"

namespace kez::corehandlers {
namespace {

using request::Request;

// Answers every exchange with a fixed result and counts them.
class FakeClient final : public transport::HTTPClient {
 public:
  transport::ResponsePtr resp;
  kezerr::Err err;
  int calls = 0;
  bool saw_body = true;
  std::pair<transport::ResponsePtr, kezerr::Err> Do(transport::HTTPRequest& req, bool) override {
    calls++;
    saw_body = req.Body != nullptr;
    return {resp, err};
  }
};

std::unique_ptr<Request> Make(std::shared_ptr<FakeClient> client = nullptr) {
  client::metadata::ClientInfo info;
  info.Endpoint = "https://svc.test";
  info.SigningRegion = "r";
  kez::Config cfg;
  cfg.WithHTTPClient(client);
  cfg.WithCredentials(credentials::NewStaticCredentials("a", "b", ""));
  auto op = std::make_shared<request::Operation>();
  op->Name = "Op";
  return request::New(cfg, info, {}, nullptr, op, nullptr, nullptr);
}

TEST(BuildContentLength, Table) {
  struct Case {
    const char* name;
    std::string header;
    std::string body;
    std::string want_header;
    int64_t want_length;
  };
  Case cases[] = {
      {"from the body", "", "hello", "5", 5},
      {"empty body sends none", "", "", "", 0},
      {"header kept", "12", "hello", "12", 12},
      {"not a number removed", "abc", "hello", "", 0},
      {"out of range is the limit", "99999999999999999999", "", "9223372036854775807", INT64_MAX},
  };
  for (const auto& c : cases) {
    auto r = Make();
    r->SetStringBody(c.body);
    if (!c.header.empty()) r->HTTPRequest->Headers.Set("Content-Length", c.header);
    BuildContentLengthHandler().Fn(*r);
    EXPECT_EQ(r->HTTPRequest->Headers.Get("Content-Length"), c.want_header) << c.name;
    EXPECT_EQ(r->HTTPRequest->ContentLength, c.want_length) << c.name;
  }
  auto r = Make();
  r->SetStringBody("abcdef");
  char buf[6];
  r->Body->Read(buf, 6);  // read to its end: nothing remains
  BuildContentLengthHandler().Fn(*r);
  EXPECT_FALSE(r->HTTPRequest->Headers.Has("Content-Length"));
}

TEST(ValidateReqSig, ResignsOnlyOldSignedRequests) {
  base::clock::FakeClock clock;
  base::clock::ScopedDefault useClock(clock);
  const auto now = clock.Now();
  struct Case {
    std::chrono::minutes age;
    bool anonymous;
    bool resigned;
  };
  Case cases[] = {{std::chrono::minutes(4), false, false},
                  {std::chrono::minutes(6), false, true},
                  {std::chrono::minutes(6), true, false}};
  for (const auto& c : cases) {
    auto r = Make();
    if (c.anonymous) r->Config.Credentials = credentials::AnonymousCredentials();
    int signs = 0;
    r->Handlers.Sign.PushBack([&](Request&) { signs++; });
    r->LastSignedAt = now - c.age;
    ValidateReqSigHandler().Fn(*r);
    EXPECT_EQ(signs, c.resigned ? 1 : 0) << c.age.count();
  }
}

TEST(Send, StatusTextErrorsBecomeResponses) {
  auto fake = std::make_shared<FakeClient>();
  fake->err = std::make_shared<transport::URLError>("Get", "https://svc.test", kezerr::Plain("301 response missing Location header"));
  auto r = Make(fake);
  SendHandler().Fn(*r);
  EXPECT_EQ(r->Error, nullptr);
  EXPECT_EQ(r->HTTPResponse->StatusCode, 301);
  EXPECT_EQ(r->HTTPResponse->Status, "Moved Permanently");
  EXPECT_FALSE(fake->saw_body);  // the empty-body marker goes out as no body
  EXPECT_EQ(r->HTTPRequest->Body, transport::NoBody());
  ValidateResponseHandler().Fn(*r);
  EXPECT_EQ(r->Error->What(), "UnknownError: unknown error");
}

TEST(Send, TransportErrorsAndCancellation) {
  auto fake = std::make_shared<FakeClient>();
  fake->err = std::make_shared<transport::URLError>("Get", "https://svc.test", kezerr::Plain("EOF"));
  auto r = Make(fake);
  SendHandler().Fn(*r);
  EXPECT_EQ(r->Error->What(), "RequestError: send request failed\ncaused by: Get \"https://svc.test\": EOF");
  EXPECT_EQ(r->HTTPResponse->StatusCode, 0);
  EXPECT_FALSE(r->Retryable.has_value());

  auto c = Make(fake);
  auto [ctx, cancel] = platform::Context::WithCancel(platform::Context::Background());
  cancel();
  c->SetContext(ctx);
  SendHandler().Fn(*c);
  EXPECT_EQ(c->Error->What(), "RequestCanceled: request context canceled\ncaused by: cancelled");
  EXPECT_EQ(c->Retryable, false);
}

TEST(ValidateResponse, StatusBoundaries) {
  for (auto [code, fails] : {std::pair{204, false}, {0, true}, {299, false}, {300, true}}) {
    auto r = Make();
    r->HTTPResponse = transport::EmptyResponse(code, "");
    ValidateResponseHandler().Fn(*r);
    EXPECT_EQ(r->Error != nullptr, fails) << code;
  }
}

TEST(UserAgent, ExecutionEnvironmentFollowsTheSDKText) {
  setenv("KEZ_EXECUTION_ENV", "X", 1);
  auto r = Make();
  SDKVersionUserAgentHandler().Fn(*r);
  AddHostExecEnvUserAgentHander().Fn(*r);
  unsetenv("KEZ_EXECUTION_ENV");
  auto ua = r->HTTPRequest->Headers.Get("User-Agent");
  EXPECT_EQ(ua.rfind("kez-sdk/1.44.233 (", 0), 0u) << ua;
  EXPECT_NE(ua.find("; linux; amd64) exec-env/X"), std::string::npos) << ua;
  auto plain = Make();
  AddHostExecEnvUserAgentHander().Fn(*plain);
  EXPECT_FALSE(plain->HTTPRequest->Headers.Has("User-Agent"));
}

TEST(AfterRetry, WaitsThroughSleepDelayAndCounts) {
  std::vector<std::chrono::nanoseconds> waits;
  auto r = Make();
  r->Config.WithSleepDelay([&](std::chrono::nanoseconds d) { waits.push_back(d); });
  struct Always : request::Retryer {
    int MaxRetries() const override { return 2; }
    std::chrono::nanoseconds RetryRules(Request&) override { return std::chrono::milliseconds(7); }
    bool ShouldRetry(Request&) override { return true; }
  };
  r->Retryer = std::make_shared<Always>();
  r->Error = kezerr::New("X", "y", nullptr);
  AfterRetryHandler().Fn(*r);
  EXPECT_EQ(r->RetryCount, 1);
  EXPECT_EQ(r->Error, nullptr);
  EXPECT_EQ(waits, std::vector<std::chrono::nanoseconds>{std::chrono::milliseconds(7)});
  r->Error = kezerr::New("X", "y", nullptr);
  r->RetryCount = 2;
  r->Retryable.reset();
  AfterRetryHandler().Fn(*r);
  EXPECT_NE(r->Error, nullptr);  // out of retries: the error stays
}

}  // namespace
}  // namespace kez::corehandlers
