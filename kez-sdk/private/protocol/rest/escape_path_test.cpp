#include "kez-sdk/private/protocol/rest/escape_path.h"

#include <gtest/gtest.h>

namespace kez::protocol::rest {
namespace {

TEST(EscapePath, Table) {
  struct Case {
    const char* name;
    std::string in;
    bool encodeSep;
    std::string want;
  };
  const Case cases[] = {
      {"unreserved kept", "AZaz09-._~", false, "AZaz09-._~"},
      {"space slash tilde, separator kept", "a b/~", false, "a%20b/~"},
      {"space slash tilde, separator escaped", "a b/~", true, "a%20b%2F~"},
      {"percent escaped again", "/a%20b", false, "/a%2520b"},
      {"multi-byte character byte by byte", "\xC3\xA9", false, "%C3%A9"},
      {"reserved characters", "!*'();:@&=+$,?#[]", false, "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%3F%23%5B%5D"},
      {"control and high bytes", std::string("\x00\x1f\x7f\xff", 4), false, "%00%1F%7F%FF"},
      {"empty", "", true, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapePath(c.in, c.encodeSep), c.want) << c.name;
  }
}

}  // namespace
}  // namespace kez::protocol::rest
