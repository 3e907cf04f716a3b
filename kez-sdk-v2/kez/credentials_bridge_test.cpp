#include "kez-sdk-v2/kez/credentials_bridge.h"

#include <gtest/gtest.h>

namespace kezv2 {
namespace {

using namespace std::chrono_literals;

class FakeCache : public V1CachedCredentials {
 public:
  base::Result<kez::signer::v4::CredentialsValue> value;
  base::Result<TimePoint> expires = base::Fail("ProviderNotExpirer: provider EnvProvider does not support ExpiresAt()");
  int gets = 0;
  base::Result<kez::signer::v4::CredentialsValue> GetWithContext() override {
    ++gets;
    return value;
  }
  base::Result<TimePoint> ExpiresAt() override { return expires; }
};

TEST(V2CredentialsProvider, CopiesKeysAndExpiry) {
  auto cache = std::make_shared<FakeCache>();
  cache->value = kez::signer::v4::CredentialsValue{"AKID", "SECRET", "TOKEN", "EnvProvider"};
  V2CredentialsProvider p(cache);

  auto c = p.Retrieve();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->AccessKeyID, "AKID");
  EXPECT_EQ(c->SecretAccessKey, "SECRET");
  EXPECT_EQ(c->SessionToken, "TOKEN");
  EXPECT_EQ(c->Source, "");
  EXPECT_FALSE(c->CanExpire) << "providers without expiry give a record that cannot expire";
  EXPECT_FALSE(c->Expired());
  EXPECT_TRUE(c->HasKeys());

  const TimePoint at = TimePoint{} + 1000s;
  cache->expires = at;
  c = p.Retrieve();
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->CanExpire);
  EXPECT_EQ(c->Expires, at);
  EXPECT_TRUE(c->Expired(at));
  EXPECT_FALSE(c->Expired(at - 1s));
}

TEST(V2CredentialsProvider, CacheErrorIsReturnedUnchanged) {
  auto cache = std::make_shared<FakeCache>();
  cache->value = base::Fail("EnvAccessKeyNotFound: KEZ_ACCESS_KEY_ID or KEZ_ACCESS_KEY not found in environment");
  V2CredentialsProvider p(cache);
  auto c = p.Retrieve();
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().What(), "EnvAccessKeyNotFound: KEZ_ACCESS_KEY_ID or KEZ_ACCESS_KEY not found in environment");
  EXPECT_EQ(cache->gets, 1);
}

}  // namespace
}  // namespace kezv2
