#include "kez-sdk/kez/credentials/credentials.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "kez-sdk/kez/credentials/static_provider.h"

namespace kez::credentials {
namespace {

// Counts retrievals; optionally blocks until released; expires on demand.
class CountingProvider : public ProviderWithContext {
 public:
  std::atomic<int> calls{0};
  std::atomic<bool> expired{false};
  std::atomic<bool> fail{false};
  std::atomic<bool> hang{false};
  std::atomic<bool> ignore_context{false};
  std::atomic<int> gave_up{0};
  RetrieveResult Retrieve() override { return {Value{}, kezerr::Plain("not used")}; }
  RetrieveResult RetrieveWithContext(const platform::Context& ctx) override {
    int n = ++calls;
    while (hang) {
      if (!ignore_context && ctx.Done()) {
        gave_up++;
        return {Value{}, ctx.Err()};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Slow enough that concurrent callers arrive during the retrieval.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    expired = false;
    if (fail) return {Value{"", "", "", "Counting"}, kezerr::New("Boom", "failed", nullptr)};
    return {Value{"AK" + std::to_string(n), "SK", "", "Counting"}, nullptr};
  }
  bool IsExpired() override { return expired; }
};

TEST(Credentials, ManyConcurrentCallersShareOneRetrieval) {
  auto p = std::make_shared<CountingProvider>();
  auto creds = NewCredentials(p);
  std::vector<std::thread> threads;
  std::vector<RetrieveResult> results(10);
  for (int i = 0; i < 10; ++i) threads.emplace_back([&, i] { results[i] = creds->Get(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(p->calls, 1);
  for (auto& r : results) {
    ASSERT_EQ(r.second, nullptr);
    EXPECT_EQ(r.first.AccessKeyID, "AK1");
  }
}

TEST(Credentials, ExpiredValuesAreNeverHandedOut) {
  auto p = std::make_shared<CountingProvider>();
  auto creds = NewCredentials(p);
  EXPECT_EQ(creds->Get().first.AccessKeyID, "AK1");
  EXPECT_EQ(creds->Get().first.AccessKeyID, "AK1");  // cached
  p->expired = true;
  EXPECT_TRUE(creds->IsExpired());
  EXPECT_EQ(creds->Get().first.AccessKeyID, "AK2");
  creds->Expire();
  EXPECT_EQ(creds->Get().first.AccessKeyID, "AK3");
  EXPECT_EQ(p->calls, 3);
}

TEST(Credentials, FailedRetrievalKeepsNothingAndAsksAgain) {
  auto p = std::make_shared<CountingProvider>();
  p->fail = true;
  auto creds = NewCredentials(p);
  auto [v, err] = creds->Get();
  EXPECT_EQ(kezerr::CodeOf(err), "Boom");
  EXPECT_EQ(v.ProviderName, "Counting");
  p->fail = false;
  EXPECT_EQ(creds->Get().first.AccessKeyID, "AK2");
}

TEST(Credentials, CancelledCallerGetsRequestCanceledWhileRetrievalGoesOn) {
  auto p = std::make_shared<CountingProvider>();
  p->hang = true;
  auto creds = NewCredentials(p);
  auto [ctx, cancel] = platform::Context::WithCancel(platform::Context::Background());
  std::thread t([&, c = cancel] {
    while (p->calls == 0) std::this_thread::yield();
    c();
  });
  auto [v, err] = creds->GetWithContext(ctx);
  t.join();
  EXPECT_EQ(err->What(), "RequestCanceled: request context canceled\ncaused by: cancelled");
  p->hang = false;
  EXPECT_EQ(creds->Get().first.AccessKeyID, "AK1");  // joined the same retrieval
  EXPECT_EQ(p->calls, 1);
}

TEST(Credentials, HungProviderIsBoundedByTheRefreshTimeout) {
  auto p = std::make_shared<CountingProvider>();
  p->hang = true;
  p->ignore_context = true;
  Credentials creds(p, CredentialsOptions{.RefreshTimeout = std::chrono::milliseconds(50)});
  auto [v, err] = creds.Get();
  EXPECT_EQ(err->What(), "CredentialsRefreshTimeout: credentials were not retrieved within 50ms");
  // Later callers are not blocked for ever either, even though the provider
  // still holds the cache.
  EXPECT_EQ(kezerr::CodeOf(creds.Get().second), "CredentialsRefreshTimeout");
  creds.Expire();
  EXPECT_TRUE(creds.IsExpired());
  EXPECT_EQ(kezerr::CodeOf(creds.ExpiresAt().second), "CredentialsRefreshTimeout");
  p->hang = false;
}

TEST(Credentials, ContextAwareProviderSeesTheBoundedDeadline) {
  auto p = std::make_shared<CountingProvider>();
  p->hang = true;
  Credentials creds(p, CredentialsOptions{.RefreshTimeout = std::chrono::milliseconds(30)});
  // Both the caller's wait and the provider's context end after 30 ms; the
  // caller sees whichever comes first, a failure either way.
  auto [v, err] = creds.Get();
  ASSERT_NE(err, nullptr);
  EXPECT_FALSE(v.HasKeys());
  // The provider gives up at its deadline, so the next caller retrieves anew.
  while (p->gave_up == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  p->hang = false;
  // Until the failed call has left the group a caller may still join it.
  RetrieveResult r;
  for (int i = 0; i < 200 && !r.first.HasKeys(); ++i) r = creds.Get();
  EXPECT_EQ(r.first.AccessKeyID, "AK2");
  EXPECT_EQ(p->calls, 2);
}

TEST(Credentials, ExpiresAtOfANonExpiringProvider) {
  auto creds = NewStaticCredentials("a", "b", "");
  ASSERT_EQ(creds->Get().second, nullptr);
  EXPECT_EQ(creds->ExpiresAt().second->What(),
            "ProviderNotExpirer: provider StaticProvider does not support ExpiresAt()");
}

TEST(StaticProvider, EmptyKeysFailAndNameIsFilled) {
  auto [v, err] = AnonymousCredentials()->Get();
  EXPECT_EQ(err->What(), "EmptyStaticCreds: static credentials are empty");
  auto ok = NewStaticCredentialsFromCreds(Value{"id", "secret", "tok", ""})->Get();
  EXPECT_EQ(ok.first.ProviderName, "StaticProvider");
  EXPECT_EQ(ok.first.SessionToken, "tok");
  EXPECT_EQ(NewStaticCredentialsFromCreds(Value{"id", "s", "", "Mine"})->Get().first.ProviderName, "Mine");
}

TEST(EnvProvider, VariablesAndFallbacks) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> env;
    std::string want_id;
    std::string want_code;
  };
  Case cases[] = {
      {"long names", {{"KEZ_ACCESS_KEY_ID", "L"}, {"KEZ_SECRET_ACCESS_KEY", "S"}}, "L", ""},
      {"short names", {{"KEZ_ACCESS_KEY", "K"}, {"KEZ_SECRET_KEY", "S"}}, "K", ""},
      {"empty long name falls back", {{"KEZ_ACCESS_KEY_ID", ""}, {"KEZ_ACCESS_KEY", "K"}, {"KEZ_SECRET_KEY", "S"}},
       "K", ""},
      {"no id, secret set", {{"KEZ_SECRET_KEY", "S"}}, "", "EnvAccessKeyNotFound"},
      {"nothing", {}, "", "EnvAccessKeyNotFound"},
      {"no secret", {{"KEZ_ACCESS_KEY_ID", "L"}}, "", "EnvSecretNotFound"},
  };
  const char* vars[] = {"KEZ_ACCESS_KEY_ID", "KEZ_ACCESS_KEY", "KEZ_SECRET_ACCESS_KEY", "KEZ_SECRET_KEY",
                        "KEZ_SESSION_TOKEN"};
  for (const auto& c : cases) {
    for (auto* v : vars) unsetenv(v);
    for (auto& [k, v] : c.env) setenv(k, v, 1);
    EnvProvider p;
    auto [v, err] = p.Retrieve();
    EXPECT_EQ(kezerr::CodeOf(err), c.want_code) << c.name;
    EXPECT_EQ(v.AccessKeyID, c.want_id) << c.name;
    EXPECT_EQ(v.ProviderName, "EnvProvider") << c.name;
    EXPECT_EQ(p.IsExpired(), !c.want_code.empty()) << c.name;
  }
  for (auto* v : vars) unsetenv(v);
}

}  // namespace
}  // namespace kez::credentials
