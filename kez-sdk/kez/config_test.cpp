#include "kez-sdk/kez/config.h"

#include <gtest/gtest.h>

#include <thread>

#include "kez-sdk/kez/body.h"

namespace kez {
namespace {

TEST(Config, MergeTakesSetFieldsLastWins) {
  Config dst;
  dst.MergeIn(nullptr);
  Config empty;
  dst.MergeIn(&empty);
  EXPECT_EQ(dst.Region, nullptr);

  Config a, b;
  a.WithRegion("a").WithMaxRetries(2);
  b.WithRegion("b");
  dst.MergeIn(&a, &b, &empty);
  EXPECT_EQ(StringValue(dst.Region), "b");
  EXPECT_EQ(IntValue(dst.MaxRetries), 2);

  a.UseFIPSEndpoint = endpoints::FIPSEndpointState::Enabled;
  Config c;
  c.UseFIPSEndpoint = endpoints::FIPSEndpointState::Disabled;
  Config d;
  d.MergeIn(&a, &c, &empty);
  EXPECT_EQ(d.UseFIPSEndpoint, endpoints::FIPSEndpointState::Disabled);
}

TEST(Config, CopySharesOptionalValues) {
  Config a;
  a.WithRegion("r").WithDisableSSL(false);
  Config b = a.Copy();
  *a.Region = "changed";
  EXPECT_EQ(StringValue(b.Region), "changed");
  ASSERT_NE(b.DisableSSL, nullptr);  // set to false is still set
  EXPECT_FALSE(BoolValue(b.DisableSSL));
}

TEST(LogLevel, MatchesAndAtLeast) {
  std::shared_ptr<LogLevelType> unset;
  EXPECT_FALSE(LevelMatches(unset, LogDebugWithSigning));
  EXPECT_FALSE(LevelAtLeast(unset, LogDebug));
  auto l = std::make_shared<LogLevelType>(LogDebug);
  EXPECT_FALSE(LevelMatches(l, LogDebugWithSigning));
  *l = 0x1003;
  EXPECT_TRUE(LevelMatches(l, LogDebugWithSigning));
  EXPECT_TRUE(LevelMatches(l, LogDebugWithHTTPBody));
  *l = LogDebugWithSigning;
  EXPECT_TRUE(LevelAtLeast(l, LogDebug));
}

// A reader that neither seeks nor knows its length.
struct Opaque : platform::Reader {
  platform::ReadResult Read(char*, size_t) override { return {}; }
};

TEST(Body, LengthsAndSeekability) {
  auto bytes = std::make_shared<platform::BytesReader>("0123456789");
  bytes->Seek(4, platform::Whence::Start);
  // Measured by seeking, position kept.
  struct SeekOnly : platform::Reader, platform::Seeker {
    platform::BytesReader inner{"0123456789"};
    platform::ReadResult Read(char* b, size_t n) override { return inner.Read(b, n); }
    platform::SeekResult Seek(int64_t o, platform::Whence w) override { return inner.Seek(o, w); }
  } seek_only;
  seek_only.Seek(4, platform::Whence::Start);
  EXPECT_EQ(SeekerLen(&seek_only).first, 6);
  EXPECT_EQ(seek_only.Seek(0, platform::Whence::Current).pos, 4);

  auto opaque = ReadSeekCloser(std::make_shared<Opaque>());
  EXPECT_FALSE(opaque->IsSeeker());
  EXPECT_FALSE(IsReaderSeekable(opaque.get()));
  EXPECT_EQ(opaque->Seek(5, platform::Whence::Start).pos, 0);
  EXPECT_EQ(opaque->GetLen().first, -1);

  auto wrapped = ReadSeekCloser(bytes);
  EXPECT_TRUE(IsReaderSeekable(wrapped.get()));
  EXPECT_EQ(wrapped->GetLen().first, 6);

  std::string dst;
  auto [n, err] = CopySeekableBody(dst, bytes.get());
  EXPECT_EQ(n, 6);
  EXPECT_EQ(dst, "456789");
  EXPECT_EQ(bytes->Seek(0, platform::Whence::Current).pos, 4);
}

TEST(SleepWithContext, EndsEarlyOnCancellation) {
  auto [ctx, cancel] = platform::Context::WithCancel(platform::Context::Background());
  cancel();
  auto start = std::chrono::steady_clock::now();
  auto err = SleepWithContext(ctx, std::chrono::hours(1));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->What(), "cancelled");

  auto [ctx2, cancel2] = platform::Context::WithCancel(platform::Context::Background());
  std::thread t([c = cancel2] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    c();
  });
  EXPECT_NE(SleepWithContext(ctx2, std::chrono::hours(1)), nullptr);
  t.join();
  EXPECT_EQ(SleepWithContext(platform::Context::Background(), std::chrono::milliseconds(1)), nullptr);
}

}  // namespace
}  // namespace kez
