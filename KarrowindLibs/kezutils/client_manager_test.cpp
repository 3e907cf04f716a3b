#include "KarrowindLibs/kezutils/client_manager.h"

#include <gtest/gtest.h>

#include "base/testing/scoped_env.h"
#include "kez-sdk/kez/credentials/static_provider.h"
#include "kez-sdk/service/tavv/tavv.h"

namespace kezutils {
namespace {

TEST(KezClientManager, EveryCallMakesANewClientOverTheOneSession) {
  kez::Config cfg;
  cfg.WithRegion("r1").WithEndpoint("http://127.0.0.1:9").WithCredentials(
      kez::credentials::NewStaticCredentials("AKID", "SECRET", ""));
  auto manager = NewKezClientManagerUsingConfig(cfg);
  ASSERT_TRUE(manager) << manager.error().What();
  auto a = std::dynamic_pointer_cast<tavv::Tavv>((*manager)->NewTavvClient());
  auto b = std::dynamic_pointer_cast<tavv::Tavv>((*manager)->NewTavvClient());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  for (const auto& c : {a, b}) {
    EXPECT_EQ(c->Base().ClientInfo.Endpoint, "http://127.0.0.1:9");
    EXPECT_EQ(c->Base().ClientInfo.SigningRegion, "r1");
    EXPECT_EQ(c->Base().ClientInfo.SigningName, "tavv");
  }
  EXPECT_EQ(a->Base().Config.Credentials, b->Base().Config.Credentials) << "the session's credentials are shared";
}

TEST(KezClientManager, SessionErrorIsReturnedUnchanged) {
  static const char* const kNames[] = {"KEZ_CA_BUNDLE"};
  base::testing::ScopedEnv env(kNames);
  ::setenv("KEZ_CA_BUNDLE", "/nonexistent/ca-bundle.pem", 1);
  auto manager = NewKezClientManagerUsingConfig(kez::Config{});
  ASSERT_FALSE(manager);
  EXPECT_NE(manager.error().What().find("LoadCustomCABundleError"), std::string::npos) << manager.error().What();
}

}  // namespace
}  // namespace kezutils
