#include "kez-sdk-v2/httpbinding/escape_path.h"

#include <gtest/gtest.h>

namespace kezv2::httpbinding {
namespace {

TEST(EscapePath, Table) {
  struct Case {
    std::string in;
    bool encodeSep;
    std::string want;
  };
  const Case cases[] = {
      {"/prod/metrics", false, "/prod/metrics"},
      {"/a b/~x", false, "/a%20b/~x"},
      {"/a b/~x", true, "%2Fa%20b%2F~x"},
      {"/a%20b", false, "/a%2520b"},
      {"\xC3\xA9+", false, "%C3%A9%2B"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapePath(c.in, c.encodeSep), c.want) << c.in;
}

}  // namespace
}  // namespace kezv2::httpbinding
