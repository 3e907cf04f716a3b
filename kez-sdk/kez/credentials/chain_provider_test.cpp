#include "kez-sdk/kez/credentials/chain_provider.h"

#include <gtest/gtest.h>

#include <memory>

#include "kez-sdk/kez/credentials/static_provider.h"

namespace kez::credentials {
namespace {

// Answers a scripted result and counts its calls.
class ScriptedProvider final : public Provider {
 public:
  ScriptedProvider(Value v, kezerr::Err err) : v_(std::move(v)), err_(std::move(err)) {}
  RetrieveResult Retrieve() override {
    ++calls;
    return {v_, err_};
  }
  bool IsExpired() override { return expired; }
  int calls = 0;
  bool expired = false;

 private:
  Value v_;
  kezerr::Err err_;
};

std::shared_ptr<ErrorProvider> Failing(const char* code) {
  return std::make_shared<ErrorProvider>(kezerr::New(code, std::string(code) + " message", nullptr), "failing");
}

TEST(ChainProvider, FirstAnsweringProviderWinsAndDecidesExpiry) {
  auto good = std::make_shared<ScriptedProvider>(Value{"AKID", "SECRET", "", "Good"}, nullptr);
  auto later = std::make_shared<ScriptedProvider>(Value{"OTHER", "X", "", "Later"}, nullptr);
  ChainProvider chain({Failing("E1"), good, later}, false);
  EXPECT_TRUE(chain.IsExpired());  // nothing answered yet

  auto [v, err] = chain.Retrieve();
  ASSERT_EQ(err, nullptr);
  EXPECT_EQ(v.AccessKeyID, "AKID");
  EXPECT_EQ(v.ProviderName, "Good");
  EXPECT_EQ(later->calls, 0);
  EXPECT_FALSE(chain.IsExpired());
  good->expired = true;
  EXPECT_TRUE(chain.IsExpired());
}

TEST(ChainProvider, ErrorThenStaticAnswersTheStaticValueThroughTheCache) {
  auto chain = std::make_shared<ChainProvider>(
      std::vector<std::shared_ptr<Provider>>{Failing("E1"), std::make_shared<StaticProvider>(Value{"A", "S", "", ""})},
      false);
  Credentials creds(chain);
  auto [v, err] = creds.Get();
  ASSERT_EQ(err, nullptr);
  EXPECT_EQ(v.ProviderName, kStaticProviderName);
  EXPECT_FALSE(creds.IsExpired());
}

TEST(ChainProvider, AllFailing) {
  struct Case {
    const char* name;
    bool verbose;
    std::string text;
  };
  const Case cases[] = {
      {"terse", false,
       "NoCredentialProviders: no valid providers in chain. Deprecated.\n\tFor verbose messaging see "
       "kez.Config.CredentialsChainVerboseErrors"},
      {"verbose", true,
       "NoCredentialProviders: no valid providers in chain\ncaused by: E1: E1 message\nE2: E2 message"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChainProvider chain({Failing("E1"), Failing("E2")}, c.verbose);
    auto [v, err] = chain.Retrieve();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(kezerr::CodeOf(err), "NoCredentialProviders");
    EXPECT_EQ(err->What(), c.text);
    EXPECT_TRUE(v.Empty());
    EXPECT_TRUE(chain.IsExpired());
  }
}

TEST(ChainProvider, EmptyChainFails) {
  ChainProvider chain;
  EXPECT_EQ(kezerr::CodeOf(chain.Retrieve().second), "NoCredentialProviders");
}

TEST(ErrorProvider, AnswersItsErrorAndNameAndNeverExpires) {
  ErrorProvider p(kezerr::New("Code", "msg", nullptr), "Named");
  auto [v, err] = p.Retrieve();
  EXPECT_EQ(kezerr::CodeOf(err), "Code");
  EXPECT_EQ(v.ProviderName, "Named");
  EXPECT_FALSE(v.HasKeys());
  EXPECT_FALSE(p.IsExpired());
}

}  // namespace
}  // namespace kez::credentials
