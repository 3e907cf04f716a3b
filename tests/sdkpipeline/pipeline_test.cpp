#include <thread>

#include "kez-sdk/kez/corehandlers/handlers.h"
#include "kez-sdk/kez/request/validation.h"
#include "tests/sdkpipeline/pipeline_fixture.h"

namespace sdktest {
namespace {

using kez::request::Request;

TEST_F(PipelineTest, ListsRunInLifeCycleOrderAcrossARetry) {
  server.Script({sh::Reply::Status(500), sh::Reply::Status(200, "{}")});
  auto c = MakeClient();
  auto r = NewRequest(*c);
  std::vector<std::string> ran;
  auto mark = [&](kez::request::HandlerList& l, const std::string& name) {
    l.PushBackNamed({"test.mark", [&ran, name](Request&) { ran.push_back(name); }});
  };
  auto& h = r->Handlers;
  mark(h.Validate, "Validate");
  mark(h.Build, "Build");
  mark(h.Sign, "Sign");
  mark(h.Send, "Send");
  mark(h.UnmarshalMeta, "UnmarshalMeta");
  mark(h.ValidateResponse, "ValidateResponse");
  mark(h.Unmarshal, "Unmarshal");
  mark(h.UnmarshalError, "UnmarshalError");
  mark(h.Retry, "Retry");
  mark(h.AfterRetry, "AfterRetry");
  mark(h.CompleteAttempt, "CompleteAttempt");
  mark(h.Complete, "Complete");
  ASSERT_EQ(r->Send(), nullptr);
  EXPECT_EQ(ran, (std::vector<std::string>{"Validate", "Build", "Sign", "Send", "UnmarshalMeta", "ValidateResponse",
                                           "UnmarshalError", "CompleteAttempt", "Retry", "AfterRetry", "Sign", "Send",
                                           "UnmarshalMeta", "ValidateResponse", "Unmarshal", "CompleteAttempt",
                                           "Complete"}));
  EXPECT_EQ(r->RetryCount, 1);
}

struct RetryCase {
  const char* name;
  std::vector<sh::Reply> script;
  int attempts;
  std::string error;  // "" for success
  // Each recorded wait must lie in [lo, hi).
  std::vector<std::pair<std::chrono::milliseconds, std::chrono::milliseconds>> waits;
};

std::string Json(const std::string& code) { return "{\"__type\":\"" + code + "\",\"message\":\"m\"}"; }

TEST_F(PipelineTest, RetryDecisionsAndDelays) {
  RetryCase cases[] = {
      {"500 always: one attempt and three retries",
       {sh::Reply::Status(500), sh::Reply::Status(500), sh::Reply::Status(500), sh::Reply::Status(500)},
       4,
       "UnknownError: unknown error",
       {{30ms, 60ms}, {60ms, 120ms}, {120ms, 240ms}}},
      {"503 is throttling", {sh::Reply::Status(503), sh::Reply::Status(200)}, 2, "", {{500ms, 1000ms}}},
      {"429 with Retry-After seconds",
       {sh::Reply::Status(429).Header("Retry-After", "2"), sh::Reply::Status(200)},
       2,
       "",
       {{2500ms, 3000ms}}},
      {"429 with Retry-After date is plain throttling",
       {sh::Reply::Status(429).Header("Retry-After", "Wed, 21 Oct 2026 07:28:00 GMT"), sh::Reply::Status(200)},
       2,
       "",
       {{500ms, 1000ms}}},
      {"Retry-After on 500 is ignored", {sh::Reply::Status(500).Header("Retry-After", "9"), sh::Reply::Status(200)},
       2, "", {{30ms, 60ms}}},
      {"501 is not retried", {sh::Reply::Status(501)}, 1, "UnknownError: unknown error", {}},
      {"403 service error is not retried",
       {sh::Reply::Status(403, Json("AccessDenied")).Header("X-Request-Id", "rid-1")},
       1,
       "AccessDenied: m\n\tstatus code: 403, request id: rid-1",
       {}},
      {"throttling code on 400", {sh::Reply::Status(400, Json("ThrottlingException")), sh::Reply::Status(200)}, 2, "",
       {{500ms, 1000ms}}},
      {"expired token is retried", {sh::Reply::Status(400, Json("ExpiredTokenException")), sh::Reply::Status(200)},
       2, "", {{30ms, 60ms}}},
      {"connection reset is retried", {sh::Reply::ResetConnection(), sh::Reply::Status(200)}, 2, "", {{30ms, 60ms}}},
      {"close without answer is retried", {sh::Reply::CloseConnection(), sh::Reply::Status(200)}, 2, "",
       {{30ms, 60ms}}},
      {"malformed answer is retried", {sh::Reply::RawBytes("NOT HTTP\r\n\r\n"), sh::Reply::Status(200)}, 2, "",
       {{30ms, 60ms}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sh::ScriptedServer srv;
    srv.Script(c.script);
    sleeper.delays.clear();
    auto client = MakeClient([&](kez::Config& cfg) { cfg.WithEndpoint(srv.URL()); });
    client->ClientInfo.Endpoint = srv.URL();
    auto r = NewRequest(*client);
    auto err = r->Send();
    EXPECT_EQ(err ? err->What() : "", c.error);
    EXPECT_EQ(static_cast<int>(srv.Requests().size()), c.attempts);
    ASSERT_EQ(sleeper.delays.size(), c.waits.size());
    for (size_t i = 0; i < c.waits.size(); ++i) {
      EXPECT_GE(sleeper.delays[i], c.waits[i].first) << "wait " << i;
      EXPECT_LT(sleeper.delays[i], c.waits[i].second) << "wait " << i;
    }
  }
}

TEST_F(PipelineTest, RefusedConnectionIsRetriedUntilTheServiceListens) {
  server.StopListening();
  sleeper.on_sleep = [&](int n) {
    if (n == 2) server.Listen();
  };
  auto c = MakeClient();
  auto r = NewRequest(*c);
  EXPECT_EQ(r->Send(), nullptr);
  EXPECT_EQ(sleeper.delays.size(), 2u);
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(PipelineTest, RefusedConnectionErrorText) {
  server.StopListening();
  auto c = MakeClient([](kez::Config& cfg) { cfg.WithMaxRetries(0); });
  auto r = NewRequest(*c);
  auto err = r->Send();
  ASSERT_NE(err, nullptr);
  std::string url = server.URL() + "/op";
  std::string host = url.substr(7, url.size() - 10);
  EXPECT_EQ(err->What(), "RequestError: send request failed\ncaused by: Post \"" + url + "\": dial tcp " + host +
                             ": connect: connection refused");
  EXPECT_EQ(r->HTTPResponse->StatusCode, 0);
}

TEST_F(PipelineTest, BodyIsRewoundToItsStartBeforeEachRetry) {
  // The reset comes first: on a reused connection curl would retry by itself.
  server.Script({sh::Reply::ResetConnection(), sh::Reply::Status(500), sh::Reply::Status(200)});
  auto c = MakeClient();
  auto r = NewRequest(*c, "PUT");
  auto body = std::make_shared<kez::platform::BytesReader>("hello world");
  body->Seek(6, kez::platform::Whence::Start);
  r->SetReaderBody(body);
  ASSERT_EQ(r->Send(), nullptr);
  EXPECT_EQ(r->RetryCount, 2);
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  for (const auto& q : reqs) {
    EXPECT_EQ(q.Body, "world");
    EXPECT_EQ(q.Header("Content-Length"), "5");
  }
}

TEST_F(PipelineTest, ExpiredCredentialsAreRefetchedBeforeTheRetry) {
  struct Counting : kez::credentials::Provider {
    int n = 0;
    kez::credentials::RetrieveResult Retrieve() override {
      ++n;
      return {{"AK" + std::to_string(n), "S", "", "Counting"}, nullptr};
    }
    bool IsExpired() override { return false; }
  };
  auto p = std::make_shared<Counting>();
  creds = kez::credentials::NewCredentials(p);
  server.Script({sh::Reply::Status(400, Json("ExpiredToken")), sh::Reply::Status(200)});
  auto c = MakeClient();
  ASSERT_EQ(NewRequest(*c)->Send(), nullptr);
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].Header("Authorization"), "TEST Credential=AK1");
  EXPECT_EQ(reqs[1].Header("Authorization"), "TEST Credential=AK2");
}

TEST_F(PipelineTest, CancelledContextIsNotRetried) {
  server.Script({sh::Reply::Status(200).Delay(5000ms)});
  auto c = MakeClient();
  auto r = NewRequest(*c);
  auto [ctx, cancel] = kez::platform::Context::WithCancel(kez::platform::Context::Background());
  r->SetContext(ctx);
  std::thread t([&, cancel = cancel] {
    while (server.Requests().empty()) std::this_thread::sleep_for(1ms);
    cancel();
  });
  auto err = r->Send();
  t.join();
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->What(),
            "RequestCanceled: request context canceled\ncaused by: cancelled");
  EXPECT_TRUE(sleeper.delays.empty());
}

TEST_F(PipelineTest, ClientTimeoutIsRetried) {
  http = std::make_shared<kez::transport::CurlClient>(kez::transport::CurlClientOptions{.Timeout = 100ms});
  server.Script({sh::Reply::Status(200).Delay(1000ms), sh::Reply::Status(200, "ok")});
  auto c = MakeClient();
  auto out = std::make_shared<Body>();
  ASSERT_EQ(NewRequest(*c, "POST", "/op", out)->Send(), nullptr);
  EXPECT_EQ(out->text, "ok");
  EXPECT_EQ(sleeper.delays.size(), 1u);
}

TEST_F(PipelineTest, FailureLinesAndRetryLines) {
  server.SetDefault(sh::Reply::Status(500));
  auto c = MakeClient([](kez::Config& cfg) {
    cfg.WithMaxRetries(1).WithLogLevel(kez::LogDebugWithRequestErrors | kez::LogDebugWithRequestRetries);
  });
  auto err = NewRequest(*c)->Send();
  ASSERT_NE(err, nullptr);
  std::vector<std::string> want = {
      "DEBUG: Validate Response svc/Op failed, attempt 0/1, error UnknownError: unknown error",
      "DEBUG: Retrying Request svc/Op, attempt 1",
      "DEBUG: Validate Response svc/Op failed, attempt 1/1, error UnknownError: unknown error",
  };
  std::vector<std::string> got;
  for (auto& l : Lines()) {
    if (l.rfind("DEBUG: Request", 0) != 0 && l.rfind("DEBUG: Response", 0) != 0) got.push_back(l);
  }
  EXPECT_EQ(got, want);
}

struct RequiredInput : kez::request::Shape, kez::request::Validator {
  kez::kezerr::Err Validate() const override {
    auto e = std::make_shared<kez::request::ErrInvalidParams>("RequiredInput");
    e->Add(kez::request::NewErrParamRequired("Name"));
    return e;
  }
};

TEST_F(PipelineTest, ValidationFailureIsNotSentAndLogsThreeLines) {
  auto c = MakeClient([](kez::Config& cfg) { cfg.WithLogLevel(kez::LogDebugWithRequestErrors); });
  c->Handlers.Validate.PushBackNamed(kez::corehandlers::ValidateParametersHandler());
  auto op = std::make_shared<kez::request::Operation>();
  op->Name = "Op";
  auto r = c->NewRequest(op, std::make_shared<RequiredInput>(), nullptr);
  auto err = r->Send();
  const std::string text =
      "InvalidParameter: 1 validation error(s) found.\n- missing required field, RequiredInput.Name.\n";
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->What(), text);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(Lines(), (std::vector<std::string>{"DEBUG: Validate Request svc/Op failed, not retrying, error " + text,
                                               "DEBUG: Build Request svc/Op failed, not retrying, error " + text,
                                               "DEBUG: Sign Request svc/Op failed, not retrying, error " + text}));
  EXPECT_EQ(r->HTTPResponse->StatusCode, 0);
}

TEST_F(PipelineTest, MissingRegionAndEndpoint) {
  auto c = MakeClient([](kez::Config& cfg) { cfg.WithRegion(""); });
  c->ClientInfo.SigningRegion = "";
  EXPECT_EQ(NewRequest(*c)->Send()->What(), "MissingRegion: could not find region configuration");
  auto d = MakeClient();
  d->ClientInfo.Endpoint = "";
  EXPECT_EQ(NewRequest(*d)->Send()->What(), "MissingEndpoint: 'Endpoint' configuration is required for this service");
}

TEST_F(PipelineTest, InvalidEndpointRunsOnlyComplete) {
  auto c = MakeClient();
  c->ClientInfo.Endpoint = "http://[::1";
  auto r = NewRequest(*c);
  int completes = 0, sends = 0;
  r->Handlers.Complete.PushBack([&](Request&) { completes++; });
  r->Handlers.Send.PushFront([&](Request&) { sends++; });
  auto err = r->Send();
  EXPECT_EQ(err->What(),
            "InvalidEndpointURL: invalid endpoint uri\ncaused by: parse \"http://[::1\": missing ']' in host");
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(sends, 0);
  EXPECT_EQ(r->HTTPResponse->StatusCode, 0);
}

}  // namespace
}  // namespace sdktest
