#include "kez-sdk-v2/signer/v4/metrics_signer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kezv2::signer::v4 {
namespace {

using namespace std::chrono_literals;

class FailingProvider : public CredentialsProvider {
 public:
  base::Result<Credentials> Retrieve() override { return base::Fail("SharedCredsLoad: failed to get profile"); }
};

// Counts derivations so cache reuse can be observed.
class CountingDeriver : public internal::v4::KeyDerivator {
 public:
  internal::v4::Key DeriveKey(const Credentials& c, const std::string& service, const std::string& region,
                              internal::v4::SigningTime& t) override {
    ++calls;
    return inner.DeriveKey(c, service, region, t);
  }
  std::atomic<int> calls{0};
  internal::v4::SigningKeyDeriver inner;
};

HttpRequest Probe() {
  HttpRequest r;
  r.method = "GET";
  r.url = {"https", "", "metrics.vyt.example", "/prod/metrics", ""};
  return r;
}

TEST(V4Signer, CredentialFailureLeavesRequestUntouched) {
  HttpRequest req = Probe();
  V4Signer s(std::make_shared<FailingProvider>());
  auto st = s.Sign(req, "", "execute-api", "us-west-2", TimePoint{} + 1706745599s);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().What(), "SharedCredsLoad: failed to get profile");
  EXPECT_TRUE(req.header.empty());
  EXPECT_EQ(req.host, "");
}

TEST(Signer, OneSignerSharedByThreadsDerivesTheKeyOncePerDay) {
  Signer s = NewSigner();
  auto deriver = std::make_shared<CountingDeriver>();
  s.keyDerivator = deriver;
  const Credentials c{"AKID", "SECRET", "", "", false, {}};
  const TimePoint t = TimePoint{} + 1706745599s;
  std::vector<std::thread> threads;
  std::vector<std::string> auths(8);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      HttpRequest r = Probe();
      auto d = s.SignHTTP(c, r, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "execute-api",
                          "us-west-2", t);
      if (d) auths[i] = kez::signer::v4::GetHeader(r.header, "Authorization");
    });
  }
  for (auto& th : threads) th.join();
  for (const auto& a : auths) EXPECT_EQ(a, auths[0]);
  EXPECT_FALSE(auths[0].empty());
  EXPECT_EQ(deriver->calls.load(), 8);
  EXPECT_EQ(deriver->inner.Derivations(), 1u);
  HttpRequest r = Probe();
  ASSERT_TRUE(s.SignHTTP(c, r, "x", "execute-api", "us-west-2", t + 1s));  // the next UTC day
  EXPECT_EQ(kez::signer::v4::GetHeader(r.header, "X-Vup-Date"), "20240201T000000Z");
  EXPECT_EQ(deriver->inner.Derivations(), 2u);
}

TEST(Signer, DisableURIPathEscapingOption) {
  const Credentials c{"AKID", "SECRET", "", "", false, {}};
  for (bool disable : {false, true}) {
    HttpRequest r = Probe();
    r.url.path = "/prod/a%20b";
    Signer s = NewSigner({[&](SignerOptions& o) { o.DisableURIPathEscaping = disable; }});
    auto d = s.SignHTTP(c, r, "x", "execute-api", "us-west-2", TimePoint{} + 1706745599s);
    ASSERT_TRUE(d);
    EXPECT_NE(d->CanonicalRequest.find(disable ? "\n/prod/a%20b\n" : "\n/prod/a%2520b\n"), std::string::npos);
  }
}

TEST(GetURIPath, Table) {
  struct Case {
    std::string opaque, path, want;
  };
  const Case cases[] = {
      {"", "", "/"},
      {"", "/a%20b", "/a%20b"},
      {"//host/p/q?x=1", "", "/p/q"},
      {"//host", "", "/"},
      {"host/p", "", "/p"},
  };
  for (const auto& c : cases) {
    kez::signer::v4::Url u;
    u.opaque = c.opaque;
    u.path = c.path;
    EXPECT_EQ(GetURIPath(u), c.want) << c.opaque << " " << c.path;
  }
}

}  // namespace
}  // namespace kezv2::signer::v4
