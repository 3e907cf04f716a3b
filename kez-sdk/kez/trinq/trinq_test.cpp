#include "kez-sdk/kez/trinq/trinq.h"

#include <gtest/gtest.h>

namespace kez::trinq {
namespace {

TEST(Parse, Sections) {
  struct Case {
    const char* name;
    std::string text;
    Trinq want;
    std::string err;
  };
  const Case cases[] = {
      {"access point with a colon in the resource", "trinq:kez:bynk:r1:a1:accesspoint/my:ap",
       {"kez", "bynk", "r1", "a1", "accesspoint/my:ap"}, ""},
      {"global resource", "trinq:kez:grel::123456789012:user/u", {"kez", "grel", "", "123456789012", "user/u"}, ""},
      {"five colons only", "trinq:::::", {}, ""},
      {"six colons", "trinq::::::", {"", "", "", "", ":"}, ""},
      {"too few sections", "trinq:kez:bynk", {}, "trinq: not enough sections"},
      {"four colons", "trinq:a:b:c:d", {}, "trinq: not enough sections"},
      {"other word first", "arn:kez:bynk:r1:a1:x", {}, "trinq: invalid prefix"},
      {"upper case word", "TRINQ:kez:bynk:r1:a1:x", {}, "trinq: invalid prefix"},
      {"empty", "", {}, "trinq: invalid prefix"},
  };
  for (const auto& c : cases) {
    auto [t, err] = Parse(c.text);
    EXPECT_EQ(err ? err->What() : "", c.err) << c.name;
    EXPECT_EQ(t.String(), c.want.String()) << c.name;
    if (!err) {
      EXPECT_EQ(t.String(), c.text) << c.name << ": the text form reads back";
    }
  }
}

TEST(IsTrinq, PrefixAndFiveColons) {
  EXPECT_FALSE(IsTrinq("trinq:a:b:c:d"));
  EXPECT_TRUE(IsTrinq("trinq:::::"));
  EXPECT_TRUE(IsTrinq("trinq:kez:acm:r1:1:certificate/abc"));
  EXPECT_FALSE(IsTrinq("my-bucket"));
  EXPECT_FALSE(IsTrinq("xtrinq::::::"));
}

}  // namespace
}  // namespace kez::trinq
