#include "base/base64/base64.h"

#include <gtest/gtest.h>

namespace base::base64 {
namespace {

TEST(Base64Test, EncodesAndDecodesEveryPaddingLength) {
  struct Case {
    std::string bytes, text;
  };
  const Case cases[] = {{"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},
                        {"foo", "Zm9v"},    {"foob", "Zm9vYg=="},  {std::string("\0\xff\x10", 3), "AP8Q"},
                        {"\xfb\xff", "+/8="}};
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(c.bytes), c.text);
    auto back = Decode(c.text);
    ASSERT_TRUE(back.has_value()) << c.text;
    EXPECT_EQ(*back, c.bytes);
  }
}

TEST(Base64Test, RefusesWhatIsNotStandardBase64) {
  for (const char* bad : {"Zg", "Zg=", "Zm9v\n", "Zm-v", "Zm_v", "Z===", "====x"}) {
    EXPECT_FALSE(Decode(bad).has_value()) << bad;
  }
  EXPECT_EQ(Decode("Zg=").error().What(), "not base64: length 3 is not a multiple of 4");
  EXPECT_EQ(Decode("Zm-v").error().What(), "not base64: byte 2 is outside the alphabet");
}

}  // namespace
}  // namespace base::base64
