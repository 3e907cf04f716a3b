#include "kez-sdk-v2/signer/internal/v4/v4.h"

#include <gtest/gtest.h>

#include "kez-sdk/kez/signer/v4/derived_key_cache.h"

namespace kezv2::signer::internal::v4 {
namespace {

using namespace std::chrono_literals;

TEST(SigningTime, Texts) {
  SigningTime t(TimePoint{} + 1706745599s + 999ms);
  EXPECT_EQ(t.TimeFormat(), "20240131T235959Z");
  EXPECT_EQ(t.ShortTimeFormat(), "20240131");
  SigningTime early(TimePoint{} + 86400s * 3 + 3723s);
  EXPECT_EQ(early.TimeFormat(), "19700104T010203Z");
  EXPECT_EQ(BuildCredentialScope(early, "r1", "metrics"), "19700104/r1/metrics/kez4_request");
}

TEST(HostHelpers, Table) {
  struct Case {
    std::string hp, port, stripped;
  };
  const Case cases[] = {
      {"h.example", "", "h.example"},
      {"h.example:443", "443", "h.example"},
      {"[::1]:8443", "8443", "::1"},
      {"[::1]", "", "::1"},
      {"a]b:1", "", "a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PortOnly(c.hp), c.port) << c.hp;
    EXPECT_EQ(StripPort(c.hp), c.stripped) << c.hp;
  }
  EXPECT_TRUE(IsDefaultPort("HTTPS", "443"));
  EXPECT_TRUE(IsDefaultPort("http", "80"));
  EXPECT_FALSE(IsDefaultPort("https", "80"));
  EXPECT_FALSE(IsDefaultPort("https", "8443"));
}

TEST(IgnoredHeaders, ExactNames) {
  for (const char* n : {"Authorization", "User-Agent", "X-Vupn-Trace-Id"}) EXPECT_FALSE(IgnoredHeaders().IsValid(n));
  for (const char* n : {"user-agent", "Content-Type", "X-Vup-Date"}) EXPECT_TRUE(IgnoredHeaders().IsValid(n));
}

TEST(StripExcessSpaces, Table) {
  EXPECT_EQ(StripExcessSpaces("  a   b  "), "a b");
  EXPECT_EQ(StripExcessSpaces("a\t\tb"), "a\t\tb");
  EXPECT_EQ(StripExcessSpaces("   "), "");
  EXPECT_EQ(StripExcessSpaces(""), "");
}

TEST(SigningKeyDeriver, DerivesOncePerDayAndKeyId) {
  SigningKeyDeriver d;
  SigningTime t1(TimePoint{} + 1706745599s);
  SigningTime t2(TimePoint{} + 1706745599s + 1s);  // next UTC day
  Credentials c{"AKID", "S1", "", "", false, {}};
  const Key k1 = d.DeriveKey(c, "svc", "r1", t1);
  EXPECT_EQ(k1, kez::signer::v4::DeriveSigningKey("S1", "20240131", "r1", "svc"));
  EXPECT_EQ(d.DeriveKey(c, "svc", "r1", t1), k1);
  EXPECT_EQ(d.DeriveKey(c, "svc", "r1", t2), kez::signer::v4::DeriveSigningKey("S1", "20240201", "r1", "svc"));
  c.SecretAccessKey = "S2";
  EXPECT_EQ(d.DeriveKey(c, "svc", "r1", t1), kez::signer::v4::DeriveSigningKey("S2", "20240131", "r1", "svc"));
}

}  // namespace
}  // namespace kezv2::signer::internal::v4
