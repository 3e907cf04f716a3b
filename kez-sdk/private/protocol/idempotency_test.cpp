#include "kez-sdk/private/protocol/idempotency.h"

#include <gtest/gtest.h>

#include <set>

namespace kez::protocol {
namespace {

// Restores the process-wide source when a test ends.
class RandReaderGuard {
 public:
  explicit RandReaderGuard(RandReader r) : previous_(SetRandReader(std::move(r))) {}
  ~RandReaderGuard() { SetRandReader(previous_); }

 private:
  RandReader previous_;
};

TEST(UUIDVersion4, Table) {
  struct Case {
    uint8_t fill;
    std::string want;
  };
  const Case cases[] = {
      {0x00, "00000000-0000-4000-8000-000000000000"},
      {0xFF, "FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF"},
      {0xAB, "ABABABAB-ABAB-4BAB-ABAB-ABABABABABAB"},
  };
  for (const auto& c : cases) {
    std::array<uint8_t, 16> b;
    b.fill(c.fill);
    EXPECT_EQ(UUIDVersion4(b), c.want);
    EXPECT_EQ(b[6] >> 4, 4) << "bytes are changed in place";
  }
  std::array<uint8_t, 16> seq;
  for (int i = 0; i < 16; ++i) seq[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(UUIDVersion4(seq), "00010203-0405-4607-8809-0A0B0C0D0E0F");
}

TEST(CanSetIdempotencyToken, Table) {
  EXPECT_TRUE(CanSetIdempotencyToken(std::string(), "true"));
  EXPECT_TRUE(CanSetIdempotencyToken(std::optional<std::string>(), "true"));
  EXPECT_FALSE(CanSetIdempotencyToken(std::optional<std::string>(""), "yes")) << "a token set to \"\" is the caller's";
  EXPECT_FALSE(CanSetIdempotencyToken(std::string("caller-token"), "true"));
  EXPECT_FALSE(CanSetIdempotencyToken(std::optional<std::string>("caller-token"), "true"));
  EXPECT_FALSE(CanSetIdempotencyToken(std::string(), ""));
  EXPECT_FALSE(CanSetIdempotencyToken(std::optional<std::string>(), ""));
  EXPECT_FALSE(CanSetIdempotencyToken(int64_t{0}, "true"));
  EXPECT_FALSE(CanSetIdempotencyToken(std::optional<int64_t>(), "true"));
}

TEST(GetIdempotencyToken, DefaultSourceGivesDistinctVersion4Tokens) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    auto t = GetIdempotencyToken();
    ASSERT_TRUE(t) << t.error().What();
    ASSERT_EQ(t->size(), 36u);
    EXPECT_EQ((*t)[14], '4');
    EXPECT_NE(std::string("89AB").find((*t)[19]), std::string::npos) << *t;
    seen.insert(*t);
  }
  EXPECT_EQ(seen.size(), 64u);
}

TEST(GetIdempotencyToken, ReadsAcrossShortReads) {
  uint8_t next = 0;
  RandReaderGuard guard([&](std::span<uint8_t> buf) -> base::Result<size_t> {
    size_t n = std::min<size_t>(3, buf.size());
    for (size_t i = 0; i < n; ++i) buf[i] = next++;
    return n;
  });
  auto t = GetIdempotencyToken();
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, "00010203-0405-4607-8809-0A0B0C0D0E0F");
}

TEST(GetIdempotencyToken, FailedRandomSourceFailsInsteadOfGivingAZeroToken) {
  struct Case {
    const char* name;
    RandReader reader;
    std::string want;
  };
  const Case cases[] = {
      {"read error", [](std::span<uint8_t>) -> base::Result<size_t> { return base::Fail("device gone"); },
       "idempotency token: reading the random source: device gone"},
      {"source ends early",
       [calls = 0](std::span<uint8_t> buf) mutable -> base::Result<size_t> {
         if (calls++ > 0) return 0;
         buf[0] = 7;
         return 1;
       },
       "idempotency token: the random source ended after 1 of 16 bytes"},
  };
  for (const auto& c : cases) {
    RandReaderGuard guard(c.reader);
    auto t = GetIdempotencyToken();
    ASSERT_FALSE(t) << c.name << ": got " << *t;
    EXPECT_EQ(t.error().What(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace kez::protocol
