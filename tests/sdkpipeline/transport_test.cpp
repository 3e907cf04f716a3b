// The libcurl transport against the scripted server: exactly the request's
// headers on the wire, bodies of known and unknown length, Expect handling,
// keep-alive reuse, streamed response bodies and error shapes.
#include <gtest/gtest.h>

#include <thread>

#include "kez-sdk/kez/transport/curl_client.h"
#include "kez-sdk/kez/transport/errors.h"
#include "tests/support/scriptedhttp/scripted_server.h"

namespace sdktest {
namespace {

using namespace std::chrono_literals;
namespace sh = tests::support::scriptedhttp;
using kez::transport::CurlClient;
using kez::transport::HTTPRequest;

// A stream that cannot tell its length or seek.
class Stream final : public kez::platform::Reader {
 public:
  explicit Stream(std::string s) : s_(std::move(s)) {}
  kez::platform::ReadResult Read(char* buf, size_t len) override {
    size_t n = std::min<size_t>({len, s_.size() - off_, 3});
    std::copy_n(s_.data() + off_, n, buf);
    off_ += n;
    return {n, nullptr};
  }

 private:
  std::string s_;
  size_t off_ = 0;
};

HTTPRequest Make(const sh::ScriptedServer& srv, std::string method, std::string path) {
  HTTPRequest r;
  r.Method = std::move(method);
  r.Url = kez::transport::ParseURL(srv.URL() + path).first;
  return r;
}

std::vector<std::string> Names(const sh::RecordedRequest& q) {
  std::vector<std::string> out;
  for (auto& [k, v] : q.Headers) out.push_back(k);
  return out;
}

TEST(Transport, SendsExactlyTheRequestHeaders) {
  struct Case {
    const char* name;
    std::string method;
    std::function<void(HTTPRequest&)> set;
    std::vector<std::string> want_headers;
    std::string want_body;
  };
  Case cases[] = {
      {"GET without body", "GET", [](HTTPRequest& r) { r.Headers.Set("X-Custom", "1"); }, {"Host", "X-Custom"}, ""},
      {"POST without body declares zero", "POST", [](HTTPRequest&) {}, {"Host", "Content-Length"}, ""},
      {"POST with known length",
       "POST",
       [](HTTPRequest& r) {
         r.Body = std::make_shared<kez::platform::BytesReader>("abc");
         r.ContentLength = 3;
         r.Headers.Set("Content-Type", "application/json");
         r.Headers.Set("User-Agent", "ua");
       },
       {"Host", "Content-Type", "User-Agent", "Content-Length"},
       "abc"},
      {"PUT of unknown length is chunked",
       "PUT",
       [](HTTPRequest& r) { r.Body = std::make_shared<Stream>("streamed body"); },
       {"Host", "Transfer-Encoding"},
       "streamed body"},
      {"explicit Host override", "GET", [](HTTPRequest& r) { r.Host = "example.test"; }, {"Host"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sh::ScriptedServer srv;
    CurlClient client;
    auto req = Make(srv, c.method, "/p?q=1");
    c.set(req);
    auto [resp, err] = client.Do(req, false);
    ASSERT_EQ(err, nullptr) << err->What();
    auto reqs = srv.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].Method, c.method);
    EXPECT_EQ(reqs[0].Target, "/p?q=1");
    EXPECT_EQ(Names(reqs[0]), c.want_headers);
    EXPECT_EQ(reqs[0].Body, c.want_body);
    EXPECT_EQ(reqs[0].Header("Host"), req.Host.empty() ? req.Url.Host : req.Host);
  }
}

TEST(Transport, ExpectContinueOnlyWhenAsked) {
  sh::ScriptedServer srv;
  CurlClient client;
  auto req = Make(srv, "PUT", "/up");
  std::string big(64 * 1024, 'x');
  req.Body = std::make_shared<kez::platform::BytesReader>(big);
  req.ContentLength = static_cast<int64_t>(big.size());
  ASSERT_EQ(client.Do(req, false).second, nullptr);
  req.Body = std::make_shared<kez::platform::BytesReader>(big);
  req.Headers.Set("Expect", "100-continue");
  ASSERT_EQ(client.Do(req, false).second, nullptr);
  auto reqs = srv.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_FALSE(reqs[0].HasHeader("Expect"));
  EXPECT_EQ(reqs[1].Header("Expect"), "100-continue");
  EXPECT_EQ(reqs[1].Body.size(), big.size());
}

TEST(Transport, RefusedContinueSkipsTheBody) {
  sh::ScriptedServer srv;
  auto refuse = sh::Reply::Status(403, "no");
  refuse.refuse_continue = true;
  srv.Script({refuse});
  CurlClient client;
  auto req = Make(srv, "PUT", "/up");
  std::string big(2 << 20, 'x');
  req.Body = std::make_shared<kez::platform::BytesReader>(big);
  req.ContentLength = static_cast<int64_t>(big.size());
  req.Headers.Set("Expect", "100-continue");
  auto [resp, err] = client.Do(req, false);
  ASSERT_EQ(err, nullptr) << err->What();
  EXPECT_EQ(resp->StatusCode, 403);
  EXPECT_EQ(kez::platform::ReadAll(*resp->Body).first, "no");
  auto reqs = srv.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_TRUE(reqs[0].Body.empty());
}

TEST(Transport, KeepsConnectionsAliveAcrossExchanges) {
  sh::ScriptedServer srv;
  CurlClient client;
  for (int i = 0; i < 3; ++i) {
    auto req = Make(srv, "GET", "/k");
    auto [resp, err] = client.Do(req, false);
    ASSERT_EQ(err, nullptr);
    kez::platform::ReadAll(*resp->Body);
  }
  EXPECT_EQ(srv.Connections(), 1);
}

TEST(Transport, DefaultsAreTheSessionTransportSettings) {
  const kez::transport::CurlClientOptions o;
  EXPECT_EQ(o.ConnectTimeout, 30s);
  EXPECT_EQ(o.TCPKeepAlive, 30s);
  EXPECT_EQ(o.IdleConnTimeout, 90s);
  EXPECT_EQ(o.ExpectContinueTimeout, 1s);
  EXPECT_EQ(o.MaxIdle, 100u);
  EXPECT_TRUE(o.AttemptHTTP2);

  CurlClient plain;
  EXPECT_TRUE(plain.IsDefault());
  CurlClient timed({.Timeout = 1000ms});
  EXPECT_FALSE(timed.IsDefault());
  plain.SetHandleSetup([](void*) {});
  EXPECT_FALSE(plain.IsDefault());
}

TEST(Transport, PlainConnectionsSpeakHTTP11ThoughHTTP2IsOffered) {
  sh::ScriptedServer srv;
  CurlClient client;
  auto req = Make(srv, "GET", "/v");
  auto [resp, err] = client.Do(req, false);
  ASSERT_EQ(err, nullptr);
  kez::platform::ReadAll(*resp->Body);
  EXPECT_EQ(resp->Proto, "HTTP/1.1");
  EXPECT_EQ(resp->Status, "200 OK");
  auto reqs = srv.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].Version, "HTTP/1.1");
  EXPECT_FALSE(reqs[0].HasHeader("Upgrade"));
}

TEST(Transport, ConnectionsIdleTooLongAreNotReused) {
  sh::ScriptedServer srv;
  CurlClient client({.IdleConnTimeout = 1s});
  auto once = [&] {
    auto req = Make(srv, "GET", "/idle");
    auto [resp, err] = client.Do(req, false);
    ASSERT_EQ(err, nullptr);
    kez::platform::ReadAll(*resp->Body);
  };
  once();
  once();
  EXPECT_EQ(srv.Connections(), 1);
  // The age is counted in whole seconds and must exceed the limit.
  std::this_thread::sleep_for(2200ms);
  once();
  EXPECT_EQ(srv.Connections(), 2);
}

TEST(Transport, StreamsLargeResponseBodiesAndReportsHeaders) {
  sh::ScriptedServer srv;
  std::string big(3 << 20, 'z');
  srv.Script({sh::Reply::Status(200, big).Header("X-Thing", "v")});
  kez::transport::CurlClientOptions opts;
  opts.MaxBuffered = 64 * 1024;
  CurlClient client(opts);
  auto req = Make(srv, "GET", "/big");
  auto [resp, err] = client.Do(req, false);
  ASSERT_EQ(err, nullptr);
  EXPECT_EQ(resp->StatusCode, 200);
  EXPECT_EQ(resp->Status, "200 OK");
  EXPECT_EQ(resp->Headers.Get("x-thing"), "v");
  EXPECT_EQ(resp->ContentLength, static_cast<int64_t>(big.size()));
  auto [body, rerr] = kez::platform::ReadAll(*resp->Body);
  EXPECT_EQ(rerr, nullptr);
  EXPECT_EQ(body.size(), big.size());
}

TEST(Transport, RedirectsFollowedOnlyWhenAsked) {
  sh::ScriptedServer srv;
  srv.Script({sh::Reply::Status(301).Header("Location", "/there"), sh::Reply::Status(301).Header("Location", "/there"),
              sh::Reply::Status(200, "arrived")});
  CurlClient client;
  auto req = Make(srv, "GET", "/here");
  auto [resp, err] = client.Do(req, false);
  ASSERT_EQ(err, nullptr);
  EXPECT_EQ(resp->StatusCode, 301);
  kez::platform::ReadAll(*resp->Body);
  auto [resp2, err2] = client.Do(req, true);
  ASSERT_EQ(err2, nullptr);
  EXPECT_EQ(resp2->StatusCode, 200);
  EXPECT_EQ(kez::platform::ReadAll(*resp2->Body).first, "arrived");
}

TEST(Transport, FailuresCarryTheirKind) {
  sh::ScriptedServer srv;
  srv.Script({sh::Reply::ResetConnection()});
  CurlClient client;
  auto req = Make(srv, "GET", "/r");
  auto [resp, err] = client.Do(req, false);
  ASSERT_NE(err, nullptr);
  auto* u = kez::kezerr::As<kez::transport::URLError>(err);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->Op(), "Get");
  auto* op = kez::kezerr::As<kez::transport::OpError>(u->Err());
  ASSERT_NE(op, nullptr) << err->What();
  EXPECT_EQ(op->Op(), "read");
  EXPECT_TRUE(op->Temporary());
  EXPECT_NE(err->What().find("read: connection reset by peer"), std::string::npos);
}

TEST(Transport, ContextDeadlineEndsAHungExchange) {
  sh::ScriptedServer srv;
  srv.Script({sh::Reply::Status(200).Delay(3000ms)});
  CurlClient client;
  auto req = Make(srv, "GET", "/slow");
  auto [ctx, cancel] = kez::platform::Context::WithTimeout(kez::platform::Context::Background(), 50ms);
  req.Ctx = ctx;
  auto start = std::chrono::steady_clock::now();
  auto [resp, err] = client.Do(req, false);
  ASSERT_NE(err, nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms);
  EXPECT_EQ(err->What(), "Get \"" + srv.URL() + "/slow\": deadline passed");
}

}  // namespace
}  // namespace sdktest
