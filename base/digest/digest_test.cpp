#include "base/digest/digest.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace base::digest {
namespace {

TEST(DigestTest, KnownVectors) {
  struct Case {
    const char* name;
    std::string got, want;
  };
  const Case cases[] = {
      {"sha1 abc", Hex(Sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"sha256 empty", Hex(Sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"sha384 abc", Hex(Sha384("abc")),
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
      {"sha384 empty", Hex(Sha384("")),
       "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
      {"md5 abc", Hex(Md5("abc")), "900150983cd24fb0d6963f7d28e17f72"},
      // RFC 4231 test case 2.
      {"hmac", Hex(HmacSha256("Jefe", "what do ya want for nothing?")),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// Sha384 takes OpenSSL's direct routines; the providers' digest is the
// reference, across the block boundaries.
TEST(DigestTest, Sha384MatchesTheProviders) {
  for (size_t n : std::initializer_list<size_t>{0, 1, 111, 112, 127, 128, 129, 1000}) {
    std::string data(n, 'x');
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>(i * 7);
    unsigned char want[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    ASSERT_EQ(EVP_Digest(data.data(), data.size(), want, &len, EVP_sha384(), nullptr), 1);
    EXPECT_EQ(Sha384(data), std::string(reinterpret_cast<char*>(want), len)) << n << " bytes";
  }
}

TEST(DigestTest, ConstantTimeEquals) {
  EXPECT_TRUE(ConstantTimeEquals("secret", "secret"));
  EXPECT_FALSE(ConstantTimeEquals("secret", "secreT"));
  EXPECT_FALSE(ConstantTimeEquals("secret", "secret1"));
  EXPECT_TRUE(ConstantTimeEquals("", ""));
}

}  // namespace
}  // namespace base::digest
