#include "kez-sdk/kez/request/request.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "kez-sdk/kez/body.h"
#include "kez-sdk/kez/request/validation.h"
#include "kez-sdk/kez/transport/errors.h"

namespace kez::request {
namespace {

std::unique_ptr<Request> Make(const std::string& endpoint, const std::string& method, const std::string& path,
                              Handlers h = {}) {
  client::metadata::ClientInfo info;
  info.Endpoint = endpoint;
  info.ServiceName = "svc";
  auto op = std::make_shared<Operation>();
  op->Name = "Op";
  op->HTTPMethod = method;
  op->HTTPPath = path;
  return New(kez::Config{}, info, h, nullptr, op, nullptr, nullptr);
}

TEST(New, ComposesPathAndQuery) {
  struct Case {
    std::string endpoint, path, want_path, want_query;
  };
  Case cases[] = {
      {"https://h/base/", "/op?x=1", "/base/op", "x=1"},
      {"https://h/base/", "op", "/base/op", ""},
      {"https://h/base/", "/a?", "/base/a", ""},
      {"https://h/p?keep=1", "", "/p", "keep=1"},
      {"https://h?drop=1", "/op", "/op", ""},
  };
  for (const auto& c : cases) {
    auto r = Make(c.endpoint, "GET", c.path);
    EXPECT_EQ(r->HTTPRequest->Url.Path, c.want_path) << c.endpoint << c.path;
    EXPECT_EQ(r->HTTPRequest->Url.RawQuery, c.want_query) << c.endpoint << c.path;
  }
  auto r = Make("https://h", "", "/");
  EXPECT_EQ(r->HTTPRequest->Method, "POST");
  EXPECT_EQ(r->HTTPRequest->Body, transport::NoBody());
  EXPECT_EQ(r->MaxRetries(), 0);
}

TEST(HandlerList, NamedOperations) {
  HandlerList l;
  std::string trace;
  NamedHandler a{"a", [&](Request&) { trace += "a"; }};
  NamedHandler a2{"a", [&](Request&) { trace += "A"; }};
  NamedHandler b{"b", [&](Request&) { trace += "b"; }};
  auto r = Make("https://h", "GET", "/");
  l.PushBackNamed(a);
  l.PushBackNamed(b);
  l.PushBackNamed(a);
  l.PushFront([&](Request&) { trace += "0"; });
  l.Run(*r);
  EXPECT_EQ(trace, "0aba");
  EXPECT_EQ(l.Items()[0].Name, "__anonymous");

  trace.clear();
  l.SetBackNamed(a2);  // replaces both, adds nothing
  EXPECT_EQ(l.Len(), 4);
  l.Run(*r);
  EXPECT_EQ(trace, "0AbA");

  EXPECT_FALSE(l.Swap("missing", b));
  EXPECT_TRUE(l.Swap("b", NamedHandler{"c", [&](Request&) { trace += "c"; }}));
  EXPECT_EQ(l.Items()[2].Name, "c");

  l.Remove(NamedHandler{"a", nullptr});  // by name, whatever the callable
  EXPECT_EQ(l.Len(), 2);
  l.SetFrontNamed(b);
  EXPECT_EQ(l.Items()[0].Name, "b");
}

TEST(HandlerList, StopOnErrorStopsAfterTheFailingHandler) {
  HandlerList l;
  l.AfterEachFn = HandlerListStopOnError;
  int index = -1;
  bool ran_after = false;
  l.PushBack([](Request&) {});
  l.PushBack([](Request& r) { r.Error = kezerr::Plain("x"); });
  l.PushBack([&](Request&) { ran_after = true; });
  auto prev = l.AfterEachFn;
  l.AfterEachFn = [&](const HandlerListRunItem& item) {
    index = item.Index;
    return prev(item);
  };
  auto r = Make("https://h", "GET", "/");
  l.Run(*r);
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(ran_after);
}

TEST(Bodies, UnknownLengthBodyIsSentOnlyWithBodyMethods) {
  struct Opaque : platform::Reader {
    platform::ReadResult Read(char*, size_t) override { return {}; }
  };
  auto get = Make("https://h", "GET", "/");
  auto stream = std::make_shared<Opaque>();
  get->SetStreamingBody(stream);
  EXPECT_EQ(get->HTTPRequest->Body, stream);  // a streaming body is sent as it is
  auto put = Make("https://h", "PUT", "/");
  put->SetReaderBody(ReadSeekCloser(std::make_shared<Opaque>()));
  EXPECT_EQ(put->HTTPRequest->Body.get(), put->GetBody().get());
  auto get2 = Make("https://h", "GET", "/");
  get2->SetReaderBody(ReadSeekCloser(std::make_shared<Opaque>()));
  EXPECT_EQ(get2->HTTPRequest->Body, transport::NoBody());
}

TEST(OffsetReaderTest, ClosedWrapperReadsNothingAndLeavesBody) {
  auto body = std::make_shared<platform::BytesReader>("abcdef");
  auto [w, err] = OffsetReader::Make(body, 2);
  ASSERT_EQ(err, nullptr);
  char buf[2];
  EXPECT_EQ(w->Read(buf, 2).n, 2u);
  w->Close();
  EXPECT_EQ(w->Read(buf, 2).n, 0u);
  EXPECT_EQ(body->Len(), 2);  // the body itself was not closed or moved
}

TEST(UserAgent, AppendsWithOneBlank) {
  auto r = Make("https://h", "GET", "/");
  AddToUserAgent(*r, "first");
  EXPECT_EQ(r->HTTPRequest->Headers.Get("User-Agent"), "first");
  MakeAddToUserAgentHandler("kez-sdk", "1.2", {"a", "b"})(*r);
  EXPECT_EQ(r->HTTPRequest->Headers.Get("User-Agent"), "first kez-sdk/1.2 (a; b)");
  auto r2 = Make("https://h", "GET", "/");
  MakeAddToUserAgentHandler("n", "v", {})(*r2);
  EXPECT_EQ(r2->HTTPRequest->Headers.Get("User-Agent"), "n/v");
}

TEST(SanitizeHost, DropsOnlyTheSchemeDefaultPort) {
  struct Case {
    std::string url, want;
  };
  Case cases[] = {
      {"https://example.com:443/", "example.com"}, {"HTTPS://example.com:443/", "example.com"},
      {"https://example.com:8443/", ""},           {"http://example.com:80/", "example.com"},
      {"https://[::1]:443/", "::1"},               {"https://[::1]/", ""},
  };
  for (const auto& c : cases) {
    transport::HTTPRequest r;
    r.Url = transport::ParseURL(c.url).first;
    SanitizeHostForHeader(r);
    EXPECT_EQ(r.Host, c.want) << c.url;
  }
}

TEST(RetryRules, Classification) {
  auto url_err = [](kezerr::Err cause) { return std::make_shared<transport::URLError>("Get", "http://h", cause); };
  struct Case {
    const char* name;
    kezerr::Err err;
    bool retryable;
  };
  Case cases[] = {
      {"no error", nullptr, false},
      {"RequestError over client cancellation",
       kezerr::New("RequestError", "send request failed", url_err(std::make_shared<transport::CanceledError>())),
       false},
      {"RequestError over refused",
       kezerr::New("RequestError", "send request failed",
                   url_err(std::make_shared<transport::OpError>("dial", "h:1", "connect: connection refused", false))),
       true},
      {"RequestCanceled", kezerr::New("RequestCanceled", "request context canceled", nullptr), false},
      {"SerializationError over RequestTimeout",
       kezerr::New("SerializationError", "x", kezerr::New("RequestTimeout", "t", nullptr)), true},
      {"SerializationError over ValidationError",
       kezerr::New("SerializationError", "x", kezerr::New("ValidationError", "v", nullptr)), false},
      {"read reset is temporary",
       url_err(std::make_shared<transport::OpError>("read", "h:1", "read: connection reset by peer", true)), true},
      {"write broken pipe", url_err(std::make_shared<transport::OpError>("write", "h:1", "write: broken pipe", false)),
       true},
      {"plain EOF", url_err(kezerr::Plain("EOF")), true},
      // Refusal is told by the system's error number, not by the words.
      {"refused by errno",
       url_err(std::make_shared<transport::OpError>("read", "h:1", "read: refused", false, ECONNREFUSED)), true},
      // Cancellation is the client's own error type; a look-alike text is not it.
      {"cancellation look-alike text", kezerr::Plain("request canceled"), true},
      {"ExpiredTokenException", kezerr::New("ExpiredTokenException", "e", nullptr), true},
      {"unknown code", kezerr::New("AccessDenied", "e", nullptr), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsErrorRetryable(c.err), c.retryable) << c.name;
  EXPECT_FALSE(IsErrConnectionReset("read tcp: read: connection reset by peer"));
  EXPECT_TRUE(IsErrConnectionReset("write: connection reset by peer"));
  EXPECT_TRUE(IsErrConnectionReset("broken pipe"));
  EXPECT_TRUE(IsErrorExpiredCreds(kezerr::New("ExpiredTokenException", "", nullptr)));
  EXPECT_FALSE(IsErrorThrottle(kezerr::New("ExpiredTokenException", "", nullptr)));
}

TEST(RetryRules, StatusCodesAndPerRequestCodes) {
  struct Case {
    int status;
    bool retryable, throttle;
  };
  Case cases[] = {{500, true, false}, {501, false, false}, {502, false, true},
                  {503, false, true}, {504, false, true},  {429, false, true}};
  for (const auto& c : cases) {
    auto r = Make("https://h", "GET", "/");
    r->HTTPResponse = transport::EmptyResponse(c.status, "");
    r->Error = kezerr::New("UnknownError", "unknown error", nullptr);
    EXPECT_EQ(r->IsErrorRetryable(), c.retryable) << c.status;
    EXPECT_EQ(r->IsErrorThrottle(), c.throttle) << c.status;
  }
  auto r = Make("https://h", "GET", "/");
  r->Error = kezerr::New("IDPCommunicationError", "", nullptr);
  EXPECT_FALSE(r->IsErrorRetryable());
  r->RetryErrorCodes.push_back("IDPCommunicationError");
  EXPECT_TRUE(r->IsErrorRetryable());
}

TEST(LifeCycle, BuildRunsOnceAndRetryListsDecide) {
  Handlers h;
  int validations = 0;
  h.Validate.PushBack([&](Request&) { validations++; });
  h.Send.PushBack([](Request& r) { r.Error = kezerr::New("X", "failed", nullptr); });
  // A Retry handler that clears the error without asking for a retry.
  h.Retry.PushBack([](Request& r) { r.Error = nullptr; });
  bool attempt_cleared = false;
  h.CompleteAttempt.PushBack([&](Request& r) {
    attempt_cleared = true;
    r.Error = nullptr;
  });
  auto r = Make("https://h", "GET", "/", h);
  r->Build();
  r->Build();
  EXPECT_EQ(validations, 1);
  EXPECT_EQ(r->Send(), nullptr);
  EXPECT_TRUE(attempt_cleared);
}

TEST(LifeCycle, PresignNeedsAPositiveExpiry) {
  auto r = Make("https://h", "GET", "/");
  auto [url, err] = r->Presign(std::chrono::nanoseconds(0));
  EXPECT_EQ(err->What(), "InvalidPresignExpireError: presigned URL requires an expire duration greater than 0");
  auto [url2, err2] = r->Presign(std::chrono::minutes(5));
  EXPECT_EQ(err2, nullptr);
  EXPECT_EQ(url2, "https://h/");
  EXPECT_FALSE(r->IsPresigned());
}

TEST(Validation, ErrorTextsAndPaths) {
  ErrInvalidParams r("R");
  r.Add(NewErrParamRequired("A"));
  r.Add(NewErrParamRequired("B"));
  EXPECT_EQ(r.What(),
            "InvalidParameter: 2 validation error(s) found.\n- missing required field, R.A.\n"
            "- missing required field, R.B.\n");

  ErrInvalidParams item("Item");
  item.Add(NewErrParamRequired("Name"));
  ErrInvalidParams outer("Outer");
  outer.AddNested("Items[2]", item);
  EXPECT_EQ(outer.Errs()[0]->Field(), "Outer.Items[2].Name");

  auto bare = NewErrParamRequired("F");
  EXPECT_EQ(bare->Field(), "F");
  bare->AddNestedContext("B");
  bare->AddNestedContext("A");
  EXPECT_EQ(bare->Field(), "A.B.F");

  ErrInvalidParams t("T");
  t.Add(NewErrParamMinLen("Tags", 1));
  EXPECT_EQ(t.Errs()[0]->What(), "ParamMinLenError: minimum field size of 1, T.Tags.");
  EXPECT_EQ(NewErrParamMinValue("V", 1.0)->Message(), "minimum field value of 1, V.");
  EXPECT_EQ(NewErrParamMinValue("V", 0.5)->Message(), "minimum field value of 0.5, V.");

  ErrInvalidParams three("X");
  for (auto f : {"a", "b", "c"}) three.Add(NewErrParamRequired(f));
  auto batch = kezerr::AsShared<kezerr::BatchedErrors>(three.OrigErr());
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->OrigErrs().size(), 3u);
  EXPECT_EQ(batch->OrigErrs()[2]->What(), "ParamRequiredError: missing required field, X.c.");
}

}  // namespace
}  // namespace kez::request
