#include "kez-sdk/kez/client/client.h"

#include <gtest/gtest.h>

#include "kez-sdk/internal/sdkrand/sdkrand.h"
#include "kez-sdk/kez/client/default_retryer.h"

namespace kez::client {
namespace {

struct NotARetryer : kez::RequestRetryer {};

TEST(ClientNew, ChoosesTheRetryPolicy) {
  std::vector<std::string> lines;
  auto logger = std::make_shared<LoggerFunc>([&](const std::string& l) { lines.push_back(l); });
  struct Case {
    const char* name;
    std::function<void(kez::Config&)> set;
    int want_max;
    size_t want_lines;
  };
  Case cases[] = {
      {"unset", [](kez::Config&) {}, 3, 0},
      {"service default", [](kez::Config& c) { c.WithMaxRetries(-1); }, 3, 0},
      {"zero", [](kez::Config& c) { c.WithMaxRetries(0); }, 0, 0},
      {"not a retryer", [](kez::Config& c) { c.Retryer = std::make_shared<NotARetryer>(); c.WithMaxRetries(5); }, 5, 1},
  };
  for (const auto& c : cases) {
    lines.clear();
    kez::Config cfg;
    cfg.WithLogger(logger);
    c.set(cfg);
    auto cl = New(cfg, {}, {});
    EXPECT_EQ(cl->MaxRetries(), c.want_max) << c.name;
    EXPECT_NE(std::dynamic_pointer_cast<DefaultRetryer>(cl->Retryer), nullptr) << c.name;
    EXPECT_EQ(lines.size(), c.want_lines) << c.name;
  }
  EXPECT_EQ(lines.at(0),
            "WARNING: kez::client::(anonymous namespace)::NotARetryer does not implement request.Retryer; "
            "using DefaultRetryer instead");

  auto own = std::make_shared<request::NoOpRetryer>();
  kez::Config cfg;
  cfg.Retryer = own;
  EXPECT_EQ(New(cfg, {}, {})->Retryer, own);
}

TEST(ClientNew, DebugHandlersFrameTheSendList) {
  request::Handlers h;
  h.Send.PushBackNamed({"core.SendHandler", [](request::Request&) {}});
  auto cl = New(kez::Config{}, {}, h);
  const auto& items = cl->Handlers.Send.Items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].Name, "kezsdk.client.LogRequest");
  EXPECT_EQ(items[2].Name, "kezsdk.client.LogResponse");
  EXPECT_EQ(h.Send.Len(), 1);  // the caller's set is untouched
}

class RetryerTest : public ::testing::Test {
 protected:
  std::unique_ptr<request::Request> Req(int status, const std::string& retry_after = "") {
    auto op = std::make_shared<request::Operation>();
    auto r = client_->NewRequest(op, nullptr, nullptr);
    r->HTTPResponse = transport::EmptyResponse(status, "");
    if (!retry_after.empty()) r->HTTPResponse->Headers.Set("Retry-After", retry_after);
    r->Error = kezerr::New("UnknownError", "unknown error", nullptr);
    return r;
  }
  void SetUp() override { internal::sdkrand::SeededRand().Seed(7); }
  std::shared_ptr<Client> client_ = New(kez::Config{}, {}, {});
};

TEST_F(RetryerTest, DelaysGrowAndStayWithinTheirBounds) {
  using namespace std::chrono_literals;
  DefaultRetryer d;
  d.NumMaxRetries = 3;
  struct Case {
    int status, count;
    std::string retry_after;
    std::chrono::nanoseconds lo, hi;
  };
  Case cases[] = {
      {500, 0, "", 30ms, 60ms},      {500, 1, "", 60ms, 120ms},      {500, 2, "", 120ms, 240ms},
      {503, 0, "", 500ms, 1000ms},   {503, 2, "", 2000ms, 4000ms},   {429, 0, "2", 2500ms, 3000ms},
      {429, 0, "+1", 1500ms, 2000ms}, {429, 0, "soon", 500ms, 1000ms}, {500, 40, "", 150s, 300s},
      {500, 62, "", 150s, 300s},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 20; ++i) {
      auto r = Req(c.status, c.retry_after);
      r->RetryCount = c.count;
      auto got = d.RetryRules(*r);
      EXPECT_GE(got, c.lo) << c.status << " " << c.count;
      EXPECT_LT(got, c.hi) << c.status << " " << c.count;
    }
  }
}

TEST_F(RetryerTest, ShouldRetry) {
  DefaultRetryer none;
  auto r = Req(500);
  r->Retryable = true;
  EXPECT_FALSE(none.ShouldRetry(*r));
  EXPECT_EQ(none.RetryRules(*r).count(), 0);
  DefaultRetryer d;
  d.NumMaxRetries = 3;
  r->Retryable = false;
  EXPECT_FALSE(d.ShouldRetry(*r));  // a handler that knows better wins
  r->Retryable.reset();
  EXPECT_TRUE(d.ShouldRetry(*r));
  EXPECT_TRUE(d.ShouldRetry(*Req(429)));
  EXPECT_FALSE(d.ShouldRetry(*Req(501)));
}

TEST_F(RetryerTest, SeededSourceRepeatsDelays) {
  DefaultRetryer d;
  d.NumMaxRetries = 3;
  internal::sdkrand::SeededRand().Seed(99);
  auto a = d.RetryRules(*Req(500));
  internal::sdkrand::SeededRand().Seed(99);
  EXPECT_EQ(d.RetryRules(*Req(500)), a);
}

}  // namespace
}  // namespace kez::client
