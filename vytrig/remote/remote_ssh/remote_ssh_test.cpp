#include <gtest/gtest.h>

#include "vytrig/remote/remote_ssh/shell_quote.h"
#include "vytrig/remote/remote_ssh/ssh_info.h"

namespace vytrig::remote::remote_ssh {
namespace {

TEST(QuoteForShellTest, EveryWordComesBackLiterally) {
  EXPECT_EQ(QuoteForShell(""), "''");
  EXPECT_EQ(QuoteForShell("a b"), "'a b'");
  EXPECT_EQ(QuoteForShell("it's"), "'it'\\''s'");
  EXPECT_EQ(QuoteForShell("$(x);`y`"), "'$(x);`y`'");
}

TEST(CleanPathTest, JoinsAndResolves) {
  struct Case {
    const char *a, *b, *want;
  } cases[] = {
      {"/t", "", "/t"},        {"/t/", "a//b", "/t/a/b"}, {"t", "./a/../b", "t/b"},
      {"/", "..", "/"},        {"", "", "."},             {"../x", "y", "../x/y"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinPath(c.a, c.b), c.want) << c.a << " + " << c.b;
}

TEST(ParseAuthorizedKeyTest, TakesALeadingFieldTheKeyAndItsComment) {
  const std::string key = "AAAAC3NzaC1lZDI1NTE5AAAAIBHfAzF1SR9Anqyq9aJTHsLbXVTruADb8nEsJdhqpVda";
  auto plain = ParseAuthorizedKey("ssh-ed25519 " + key + " me@host\n");
  ASSERT_TRUE(plain.has_value()) << plain.error().What();
  EXPECT_EQ(plain->Leading, "");
  EXPECT_EQ(plain->Comment, "me@host");
  EXPECT_EQ(plain->Key.Line(), "ssh-ed25519 " + key);
  auto withOptions = ParseAuthorizedKey("command=\"echo a b\",no-pty ssh-ed25519 " + key);
  ASSERT_TRUE(withOptions.has_value());
  EXPECT_EQ(withOptions->Leading, "command=\"echo a b\",no-pty");
  EXPECT_EQ(ParseAuthorizedKey("10.0.0.1 ssh-ed25519").error().What(), "the ssh-ed25519 key is missing");
  EXPECT_EQ(ParseAuthorizedKey("10.0.0.1 10.0.0.2 ssh-ed25519 " + key).error().What(),
            "no known key type follows the first field");
  EXPECT_EQ(ParseAuthorizedKey("ssh-rsa " + key).error().What(), "the key is not a valid ssh-rsa key");
  EXPECT_EQ(ParseAuthorizedKey("# comment").error().What(), "the line holds no key");
}

}  // namespace
}  // namespace vytrig::remote::remote_ssh
