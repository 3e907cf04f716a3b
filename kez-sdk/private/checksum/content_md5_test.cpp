#include "kez-sdk/private/checksum/content_md5.h"

#include <gtest/gtest.h>

namespace kez::priv::checksum {
namespace {

std::unique_ptr<request::Request> Make(kez::Config cfg = {}) {
  client::metadata::ClientInfo info;
  info.Endpoint = "https://h";
  auto op = std::make_shared<request::Operation>();
  op->Name = "PutObject";
  return request::New(cfg, info, {}, nullptr, op, nullptr, nullptr);
}

TEST(ContentMD5, ComputedAndPositionKept) {
  auto r = Make();
  auto body = std::make_shared<platform::BytesReader>("xxhello");
  body->Seek(2, platform::Whence::Start);
  r->SetReaderBody(body);
  AddBodyContentMD5Handler(*r);
  EXPECT_EQ(r->HTTPRequest->Headers.Get("Content-Md5"), "XUFAKrxLKna5cZ2REBfFkg==");  // md5("hello")
  EXPECT_EQ(body->Seek(0, platform::Whence::Current).pos, 2);
}

TEST(ContentMD5, SkippedWhenSetDisabledOrPresigned) {
  auto preset = Make();
  preset->SetStringBody("hello");
  preset->HTTPRequest->Headers.Set("Content-MD5", "given");
  AddBodyContentMD5Handler(*preset);
  EXPECT_EQ(preset->HTTPRequest->Headers.Get("Content-Md5"), "given");

  kez::Config off;
  off.WithBynkDisableContentMD5Validation(true);
  auto disabled = Make(off);
  disabled->SetStringBody("hello");
  AddBodyContentMD5Handler(*disabled);
  EXPECT_FALSE(disabled->HTTPRequest->Headers.Has("Content-Md5"));

  auto presigned = Make();
  presigned->SetStringBody("hello");
  presigned->ExpireTime = std::chrono::minutes(1);
  AddBodyContentMD5Handler(*presigned);
  EXPECT_FALSE(presigned->HTTPRequest->Headers.Has("Content-Md5"));
}

TEST(ContentMD5, UnseekableBodyIsLoggedNotHashed) {
  struct Opaque : platform::Reader {
    platform::ReadResult Read(char*, size_t) override { return {}; }
  };
  std::vector<std::string> lines;
  kez::Config cfg;
  cfg.WithLogger(std::make_shared<LoggerFunc>([&](const std::string& l) { lines.push_back(l); }));
  auto r = Make(cfg);
  r->SetStreamingBody(std::make_shared<Opaque>());
  AddBodyContentMD5Handler(*r);
  EXPECT_FALSE(r->HTTPRequest->Headers.Has("Content-Md5"));
  EXPECT_EQ(lines, std::vector<std::string>{"Unable to compute Content-MD5 for unseekable body, Bynk.PutObject"});
}

}  // namespace
}  // namespace kez::priv::checksum
